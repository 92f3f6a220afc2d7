/*
 * Registers PageViewReader's create function under its class name during static initialisation.
 */
#include "kumo/studio/reader/PageViewReader.h"

#include "kumo/studio/ObjectFactory.h"

namespace studio {

namespace {

const kumo::ObjectFactory::TypeInfo s_type("PageViewReader", &PageViewReader::createInstance);

}  // namespace

}  // namespace studio

/*
 * Keeps nothing between calls but goes back to the settings file for each lookup; a missing file,
 * a missing key and a value of another type all end in the same empty text.
 */
#include "Classes/services/ServiceSettings.h"

#include "kumo/platform/FileUtils.h"

std::string ServiceSettings::text(const char* key) {
    kumo::FileUtils* files = kumo::FileUtils::getInstance();
    const std::string path = files->getWritablePath() + kFileName;
    if (!files->isFileExist(path)) {
        return "";
    }
    const kumo::ValueMap settings = files->getValueMapFromFile(path);
    const auto found = settings.find(key);
    if (found == settings.end() || found->second.getType() != kumo::Value::Type::STRING) {
        return "";
    }
    return found->second.asString();
}

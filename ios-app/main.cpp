#include "AppController.h"
#include "SampleAppDelegate.h"

#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/platform/host/Application.h"

#include <memory>

int main(int argc, char* argv[]) {
    int status = 0;
    {
        kumo::AutoreleasePool pool("main");
        status = host::Application::main(
            argc, argv, [] { return std::make_unique<AppController>(); },
            {{SampleAppDelegate::kSpritesOption, "N", "the demo adds N small moving squares"}});
    }
    return status;
}

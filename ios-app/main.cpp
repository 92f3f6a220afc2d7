#include "AppController.h"

#include "Classes/AppDelegate.h"
#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/platform/host/Application.h"

#include <memory>

namespace {

// The one application object, registered before the program's entry runs.
AppDelegate s_sharedApplication;

}  // namespace

int main(int argc, char* argv[]) {
    int status = 0;
    {
        kumo::AutoreleasePool pool("main");
        status = host::Application::main(argc, argv, [] { return std::make_unique<AppController>(); },
                                         {AppController::seedOption()});
    }
    return status;
}

// The process's replay over the X display: apart from the replay itself, so
// that the replay's rules link without a display.
#include "vrxclientsdk/VRXClient/input/InputReplay.h"

std::shared_ptr<InputReplay> InputReplay::Shared() {
    static const std::shared_ptr<InputReplay> shared =
        std::make_shared<InputReplay>(platform::InputInjector::Create());
    return shared;
}

#pragma once

#include "kumo/platform/host/store/Defaults.h"

#include <optional>
#include <string>

namespace host {

/// What the player is told of a saved state the program could not read whole: a line for
/// standard error and the text of a message box, both in the player's terms (the saved
/// game, what is lost, where the file as it stood is).
struct SavedStateNotice {
    std::string line;  // one line, without the program's name or the line's end
    std::string box;
};

/// The notice for what the database made of its file at the load: one for a file that could
/// not be read at all (a new game starts) and for one read with entries left out; nothing
/// for no file, a file read whole in either form, or one that could not be opened (the
/// program refuses to start on that one and says why itself).
std::optional<SavedStateNotice> savedStateNotice(const Defaults::LoadReport& report);

}  // namespace host

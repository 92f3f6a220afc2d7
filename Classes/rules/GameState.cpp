/*
 * Builds the state on the first call and returns that same object afterwards.
 */
#include "Classes/rules/GameState.h"

GameState* GameState::getInstance() {
    static GameState* instance = new GameState();
    return instance;
}

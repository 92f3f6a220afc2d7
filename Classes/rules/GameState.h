#pragma once

/// What the game carries from one scene to the next without saving it: the screen being
/// shown, where the story scenes return, the square's cat count. One per process, never
/// destroyed.
class GameState {
public:
    static GameState* getInstance();
    /// Back to the values of a new process.
    void reset() { *this = GameState(); }

    bool firstLoading = true;
    int useBitmapFont = 1;
    /// 4: the story returns to the record screen; anything else: to the home screen.
    int storyReturnTab = 0;
    bool endingReturn = false;
    /// 0 loading, 1 home, 2 class, 3 shop, 4 record, 5 story.
    int currentTab = 0;
    int squareCount = 1;
    int nextSquareTag = 1;

private:
    GameState() = default;
};

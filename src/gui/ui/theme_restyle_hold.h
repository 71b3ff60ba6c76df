#pragma once

// While one is alive, a change of theme is taken at once (KorrinTheme::current(), what new widgets
// are made with) but the program is restyled only when the last one is released: a screen swapping
// a body of many widgets restyles the program once the outgoing body is gone, not before.
class ThemeRestyleHold {
public:
    ThemeRestyleHold();
    // A restyle still held back then runs on the next turn of the event loop.
    ~ThemeRestyleHold();
    ThemeRestyleHold(const ThemeRestyleHold&) = delete;
    ThemeRestyleHold& operator=(const ThemeRestyleHold&) = delete;

    // Restyles now when this was the last hold and a change waits.
    void release();

private:
    bool m_held = true;
};

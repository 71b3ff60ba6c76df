#pragma once

// The mouse wheel scrolls the page while the pointer merely passes over a drop-down, spin box or
// slider: such a control takes the wheel only once the learner gave it the focus (a click, Tab),
// and the wheel no longer gives it the focus. Installed once on the application; scroll bars
// keep their wheel.

class QApplication;

void installWheelGuard(QApplication* application);

// Holds the widget tests' shared precompiled header; the helpers themselves are header-only.

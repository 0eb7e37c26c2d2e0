#pragma once

// The tools program's outer layer: banner, system directory, start-up, dispatch and the exit handler.
[[nodiscard]] int toolsMain(int argc, char** argv);

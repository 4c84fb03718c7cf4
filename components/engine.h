// Starting and stopping the engine.
#pragma once

#include <cstddef>

namespace zfet {

// n > 0: allocates the evaluation stack of max(n, 10000) words and loads the
// language tables. n = 0: releases everything the engine holds.
void engine_setup(std::size_t n);

} // namespace zfet

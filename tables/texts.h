// The built-in TWSF text (the name of every operator, keyword and built-in
// function ID) and the built-in TWST text (the message of every message ID),
// from which load_tables fills the language tables.
#pragma once

#include <string_view>

namespace zfet {

std::u16string_view twsf_text();
std::u16string_view twst_text();

} // namespace zfet

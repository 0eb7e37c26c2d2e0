#pragma once
// toml++ as this program uses it. Its parser (3.3) asserts preconditions that malformed input can
// break, and with NDEBUG turns them into compiler assumptions; each such path also reports a parse
// error when the check is simply skipped. So its checks are switched off, the same way in every
// file that includes it, and malformed input ends as a parse error.
#pragma push_macro("NDEBUG")
#undef NDEBUG
#define TOML_ASSERT(expr) static_cast<void>(0)
#include <toml++/toml.h>
#pragma pop_macro("NDEBUG")

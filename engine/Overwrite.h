// Filling a string's room without zeroing it first, where the library can.
#pragma once

#include <cstddef>
#include <string>  // defines __cpp_lib_string_resize_and_overwrite where there is one

// Lets `fill` write into the first `size` elements of `s` (the old content
// kept) and makes `s` as long as `fill` says. `fill` must not throw.
template <class String, class Fill>
void Overwrite(String& s, size_t size, Fill fill) {
#if defined(__cpp_lib_string_resize_and_overwrite)
    s.resize_and_overwrite(size, [&](typename String::value_type* p, size_t) { return fill(p); });
#else
    s.resize(size);
    s.resize(fill(&s[0]));
#endif
}

// export.hpp: PIPETTE_API, the mark on the declarations that pipette's libraries export.
//
// The libraries are compiled with hidden visibility (-fvisibility=hidden
// -fvisibility-inlines-hidden): a shared build of them exports what the public headers mark
// PIPETTE_API (classes, whose out-of-line members, type information and virtual tables go with
// them, and free functions) and nothing else, and a static build exports nothing at all, so that a
// shared object that links the static libraries shows none of pipette's symbols. A consumer needs
// no macro of its own: the build of the shared libraries defines PIPETTE_BUILDING_SHARED_LIBRARY,
// and to every other compiler PIPETTE_API is empty.
//
//   class PIPETTE_API Pipe { ... };
//   [[nodiscard]] PIPETTE_API Result ReadJSON(std::string_view text) noexcept;
#pragma once

#if defined(PIPETTE_BUILDING_SHARED_LIBRARY)
#define PIPETTE_API [[gnu::visibility("default")]]
#else
#define PIPETTE_API
#endif

#pragma once

#include <memory>
#include <type_traits>

// Owners of the probe's handles: each released, by the call given, when its
// owner goes; an owner of NULL releases nothing.
template <typename H, auto pfnRelease>
struct Release
{
    void operator()(H h) const { pfnRelease(h); }
};
template <typename H, auto pfnRelease>
using Owned = std::unique_ptr<std::remove_pointer_t<H>, Release<H, pfnRelease>>;

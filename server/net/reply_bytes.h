#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace net {

// Leaves the elements a container grows by as they are: a reply is sized
// first and then written whole, so zero-filling it would write every byte
// twice (a large part of a large reply's cost). Copies and explicit values
// are made as usual.
template <class T>
struct UnzeroedAllocator {
    using value_type = T;

    UnzeroedAllocator() noexcept = default;
    template <class U>
    UnzeroedAllocator(const UnzeroedAllocator<U>&) noexcept {}

    T* allocate(size_t n) { return std::allocator<T>{}.allocate(n); }
    void deallocate(T* p, size_t n) noexcept { std::allocator<T>{}.deallocate(p, n); }

    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    friend bool operator==(const UnzeroedAllocator&, const UnzeroedAllocator&) noexcept { return true; }
};

// A whole reply message, as it is built and sent. Whoever resizes one writes
// every byte it grew by.
using ReplyBytes = std::vector<uint8_t, UnzeroedAllocator<uint8_t>>;

}  // namespace net

#pragma once

// The C library's allocator keeps the pages of memory freed inside its heap
// for later use, so a process that held much for a while (the buffers of many
// connections) keeps it resident after freeing it. This hands such pages back
// to the system. It walks the heap: worth it after much was freed, not often.
namespace platform {

void returnFreedMemory() noexcept;

}  // namespace platform

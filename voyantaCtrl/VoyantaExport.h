// What the host and the platform reach in this library: the entry points, the
// callbacks the platform finds by name and the controller class. Everything
// else is hidden (the build's default visibility), so that no other library
// of the HMI process can interpose the internals.
#pragma once

#define VOYANTA_CTRL_EXPORT __attribute__((visibility("default")))
// The controller's area structs are nested in the exported class, whose
// visibility they would take: they are its internals, and stay hidden.
#define VOYANTA_CTRL_HIDDEN __attribute__((visibility("hidden")))

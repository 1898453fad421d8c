// Marks the classes and functions that the TEVGNModel module exports; everything else is hidden.
#pragma once

#define TEVGN_API __attribute__((visibility("default")))

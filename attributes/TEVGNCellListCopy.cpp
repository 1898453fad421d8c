/*
 * Defines the list copy's destructor out of line, in one place.
 */
#include "TEVGNCellListCopy.h"

TEVGNCellListCopy::~TEVGNCellListCopy() = default;

#include "TEVGNNameManager.h"

// Out of line, so that the module exports them with the interface's table of virtual operations.
TEVGNNameManager::TEVGNNameManager() = default;
TEVGNNameManager::TEVGNNameManager(const TEVGNNameManager&) = default;
TEVGNNameManager::TEVGNNameManager(TEVGNNameManager&&) noexcept = default;
TEVGNNameManager& TEVGNNameManager::operator=(const TEVGNNameManager&) = default;
TEVGNNameManager& TEVGNNameManager::operator=(TEVGNNameManager&&) noexcept = default;

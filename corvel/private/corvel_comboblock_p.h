#pragma once
// Not part of the library's interface: the block a ComboBlock control
// received, for the hosts built with the library (the settings backup keeps
// it beside the fields). It is not installed, and may change with any
// release of the library.
#include <QByteArray>

#include <corvel/corvel_comboblock.h>

namespace Corvel_Project::Internal {

// The header and the data block exactly as the last successful
// GetComboBlock received them; false, both left empty, when the control
// holds no block.
CORVEL_EXPORT bool ReceivedBlock(const ComboBlock& control, QByteArray* header, QByteArray* data);

}  // namespace Corvel_Project::Internal

#pragma once
// The themed message boxes behind QJ.USMsgBox and QJ.USMsgBoxEx (frmMsg).

namespace pelisk {

// Registers the boxes with QJ (once is enough; again does no harm). The library does it when
// it is loaded; a program linked with the modules' archives calls it before its first box,
// as the linker leaves out a member of an archive that nothing calls, its registration too.
void register_message_boxes();

}  // namespace pelisk

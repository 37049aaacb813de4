/*
 * Names the numbers by which the combo box reaches its drop-down list's members through dispatch
 * calls. The constants hold no logic: a caller passes one as the member's identity, so each value
 * has to equal the one the list box answers to.
 */
#pragma once
// The list box members the combo box calls on its drop-down, by DISPID.

#include "platform/com/dispatch.h"

namespace pelisk::combo::list_id {

// The values are the contract and the names serve only the reader. They are not consecutive, so a
// new entry needs the list box's own number rather than the next free one.
inline constexpr com::DispId AddItem = 0x60030035;
inline constexpr com::DispId ModifyItem = 0x60030036;
inline constexpr com::DispId Clear = 0x6003003B;
inline constexpr com::DispId FindFirst = 0x60030045;
inline constexpr com::DispId Order = 0x6003004E;
inline constexpr com::DispId Refresh = 0x60030050;
inline constexpr com::DispId RemoveItem = 0x60030051;
inline constexpr com::DispId SetUSImageList = 0x60030056;

// In COM one DISPID serves both reading and assigning a property, and the flags of the call tell
// which is meant, so one constant per property is enough.
inline constexpr com::DispId VisibleRows = 0x68030001;
inline constexpr com::DispId TopIndex = 0x68030002;
inline constexpr com::DispId ShadowColorText = 0x68030003;
inline constexpr com::DispId ListIndex = 0x6803000C;
inline constexpr com::DispId ListGradient = 0x6803000D;
inline constexpr com::DispId ListCount = 0x6803000E;
inline constexpr com::DispId ItemTextLeft = 0x6803000F;
inline constexpr com::DispId ItemTag = 0x68030011;
inline constexpr com::DispId ItemTextShadow = 0x68030012;
inline constexpr com::DispId ItemSeparatorLine = 0x68030013;
inline constexpr com::DispId ItemMouseIcon = 0x68030014;
inline constexpr com::DispId ItemToolTip = 0x68030015;
inline constexpr com::DispId ItemEnabled = 0x68030016;
inline constexpr com::DispId ItemForeColor = 0x68030017;
inline constexpr com::DispId ItemIconSelected = 0x68030018;
inline constexpr com::DispId ItemIcon = 0x68030019;
inline constexpr com::DispId ItemData = 0x6803001A;
inline constexpr com::DispId CurrentItemTag = 0x6803001B;
inline constexpr com::DispId CurrentItemData = 0x6803001C;
// Short names such as Item, Font and hWnd are common elsewhere; keep them qualified with list_id
// to avoid clashes.
inline constexpr com::DispId Item = 0x6803001D;
inline constexpr com::DispId ItemOffset = 0x6803001E;
inline constexpr com::DispId ItemHeightAuto = 0x6803001F;
inline constexpr com::DispId ItemHeight = 0x68030020;
inline constexpr com::DispId hWnd = 0x68030022;
inline constexpr com::DispId HoverSelection = 0x68030023;
inline constexpr com::DispId ForeColorSelected = 0x68030024;
inline constexpr com::DispId Font = 0x68030026;
inline constexpr com::DispId BackSelected = 0x6803002B;
inline constexpr com::DispId BackNormal = 0x6803002C;
inline constexpr com::DispId Alignment = 0x6803002D;
inline constexpr com::DispId GradientMode = 0x6803002F;
inline constexpr com::DispId SelectedListBorderColor = 0x68030032;
inline constexpr com::DispId Theme = 0x68030033;

}  // namespace pelisk::combo::list_id

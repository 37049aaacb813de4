#pragma once
// USImageList: a holder of image lists on a form. The lists are edited in the designer,
// saved with the form (one "Img"n record a list and their "Count") and loaded again with
// it, so that other controls take pictures from them by list key and image index. It is
// invisible on a running form and keeps a fixed size of 580 x 580 twips in the designer,
// where it shows its face.

#include <cstdint>

#include "pelisk2012/imaging/image_lists.h"
#include "platform/vb/user_control.h"

namespace com {
template <class T>
class PropertyTable;
}

namespace pelisk {

class USImageList : public vb::UserControl {
public:
    USImageList();
    ~USImageList() override;

    std::string class_name() const override { return "USImageList"; }
    // "ImageLists" with one argument (a key or a position from 1) gives that list.
    const com::DispatchTable* dispatch_table() const override;
    // The stored properties, each declared once (the lists' records are the holder's own).
    static const com::PropertyTable<USImageList>& properties();
    // Registers the class with the form runtime under "USImageList".
    static void register_class();

    // The collection itself, not a copy.
    vb::Ref<cImageLists> ImageLists() const { return lists_; }
    // The editor changed the lists in place: marks the holder changed so the designer saves.
    void UpdateLists() { PropertyChanged("UpdateLists"); }

    void UserControl_Initialize() override;
    void UserControl_InitProperties() override;
    // A record that cannot be read or imported is skipped; the others load.
    void UserControl_ReadProperties(com::PropertyBag& PropBag) override;
    // A list that cannot be written fails the save with an error naming it.
    void UserControl_WriteProperties(com::PropertyBag& PropBag) override;
    void UserControl_Resize() override;
    void UserControl_Show() override;
    void UserControl_Terminate() override;

private:
    void manage_gdi_token();
    void draw_face();
    // The lists' records ("Img1" on), up to the stored count.
    void read_records(const com::PropertyBag& bag);
    void write_records(com::PropertyBag& bag);

    vb::Ref<cImageLists> lists_;
    std::int32_t stored_count_ = 0;  // "Count" as read
    bool run_mode_ = false;
};

// The library's resource holding the designer's face (38 x 39).
inline constexpr int image_list_face_bitmap_id = 502;
// The holder's fixed size.
inline constexpr int image_list_size_twips = 580;

}  // namespace pelisk

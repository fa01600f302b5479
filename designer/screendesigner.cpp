#include "screendesigner.h"

TScreenDesigner *ScreenDesigner = nullptr;

TScreenDesigner::TScreenDesigner()
    : kvx::TForm("ScreenDesigner"), Memo1(*Find<Gtk::TextView>("Memo1")) {}

TScreenDesigner::~TScreenDesigner() = default;

void TScreenDesigner::FollowDevicePage(int) {}

void TScreenDesigner::ScreenDesignerShow() {}

// The form's lists of controls and components, the same on every back end; built into
// each back end's library, which defines the rest of the form.
#include "Controls.h"

namespace platform {

void TForm::AddControl(TControl* control) { controls_.push_back(control); }
void TForm::RemoveControl(TControl* control) { std::erase(controls_, control); }
void TForm::AddComponent(TObject* component) { components_.push_back(component); }
void TForm::RemoveComponent(TObject* component) { std::erase(components_, component); }

void TForm::DeleteComponents() {
    while (!components_.empty()) {
        TObject* c = components_.back();
        components_.pop_back();
        delete c;
    }
}

} // namespace platform

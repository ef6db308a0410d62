#include "PatchesDialog.h"

#include "ui/common/DialogTemplate.h"

namespace korven::ui {

namespace {

// A page of the standard size with its frame and a notice.
DialogTemplate placeholderTemplate() {
    DialogTemplate t;
    t.id = 2003;
    t.rect = QRect(0, 40, 251, 137);
    t.style = {QStringLiteral("child"), QStringLiteral("visible")};
    ControlTemplate frame;
    frame.kind = ControlKind::GroupBox;
    frame.text = QStringLiteral("Patches");
    frame.rect = QRect(5, 5, 240, 128);
    ControlTemplate notice;
    notice.kind = ControlKind::Static;
    notice.text = QStringLiteral("The patch set editor is not available in this version.");
    notice.style = {QStringLiteral("center")};
    notice.rect = QRect(15, 60, 220, 16);
    t.controls = {frame, notice};
    return t;
}

class PlaceholderPatchesWindow : public TemplateDialog {
public:
    explicit PlaceholderPatchesWindow(QWidget* parent) : TemplateDialog(placeholderTemplate(), parent) {}
};

class PatchesPage : public Page {
public:
    PatchesPage() : Page(kPatchesHelpContext) {}

protected:
    TemplateDialog* buildWindow(QWidget* parent) override { return new PlaceholderPatchesWindow(parent); }
};

} // namespace

std::unique_ptr<Page> makePatchesPage(Settings&) { return std::make_unique<PatchesPage>(); }

} // namespace korven::ui

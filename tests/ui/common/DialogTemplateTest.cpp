/*
 * Follows a dialog from its JSON template to live widgets: the rounding arithmetic, the conversion
 * from dialog units to pixels, the parser with its errors, and the TemplateDialog built from the
 * parsed result. Most of the dialog tests build from one in-memory template that holds a control
 * of every kind, and look the widgets up by the template's control ids. Expected geometry is
 * mostly computed with the dialog's own units, so it holds whatever font the machine supplies. One
 * test goes through all the compiled-in templates instead.
 */
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include "ui/common/ControlFactory.h"
#include "ui/common/DialogTemplate.h"
#include "ui/common/DialogUnits.h"
#include "ui/common/MyButton.h"
#include "ui/common/MyList.h"
#include "ui/common/TemplateDialog.h"

using namespace korven::ui;

namespace {

// A template with one control of every kind.
const char* kEveryKind = R"({
  "id": 9000, "caption": "Every kind", "rect": [5, 6, 200, 120], "font": ["MS Sans Serif", 8],
  "style": ["popup", "caption", "modalframe"],
  "controls": [
    { "id": 1, "kind": "static", "text": "Label", "style": ["right"], "rect": [4, 4, 40, 8] },
    { "id": 2, "kind": "pushbutton", "text": "Push", "style": ["default"], "rect": [50, 4, 40, 14] },
    { "id": 3, "kind": "ownerdrawbutton", "text": "Owner", "rect": [100, 4, 40, 14] },
    { "id": 4, "kind": "listbox", "style": ["ownerdrawfixed", "vscroll", "disablenoscroll"], "rect": [4, 20, 60, 40] },
    { "id": 5, "kind": "edit", "text": "7", "style": ["readonly", "center", "disabled"], "rect": [70, 20, 20, 12] },
    { "id": 6, "kind": "combobox", "style": ["dropdownlist"], "rect": [100, 20, 60, 60] },
    { "id": 7, "kind": "checkbox", "text": "On", "style": ["auto", "lefttext"], "rect": [70, 36, 30, 10] },
    { "id": 8, "kind": "groupbox", "text": "Group", "style": ["group"], "rect": [4, 64, 90, 40] },
    { "id": 9, "kind": "radiobutton", "text": "A", "style": ["auto", "group"], "rect": [8, 74, 30, 10] },
    { "id": 10, "kind": "radiobutton", "text": "B", "style": ["auto"], "rect": [8, 86, 30, 10] },
    { "id": 11, "kind": "radiobutton", "text": "C", "style": ["auto", "group"], "rect": [50, 74, 30, 10] },
    { "id": 12, "kind": "scrollbar", "style": ["horizontal"], "rect": [100, 90, 80, 9] },
    { "kind": "borshade", "style": ["horizontaldip"], "rect": [100, 110, 80, 1] },
    { "id": 13, "kind": "static", "text": "Hidden", "style": ["hidden"], "rect": [100, 60, 40, 8] }
  ]
})";

// Parses afresh on each call, so a test may alter its copy, as the child dialog test does with the
// style.
DialogTemplate everyKind() { return parseDialogTemplate(kEveryKind, "test"); }

} // namespace

TEST(DialogUnits, MulDivRoundsHalfAwayFromZero) {
    struct Case { int value, numerator, denominator, result; };
    // 1 * 6 / 4 is 1.5 and becomes 2, while -1.5 becomes -2: halves move away from zero on both
    // sides. 1 * 5 / 4 = 1.25 drops to 1. A negative denominator gives 7 / -2 = -3.5, so -4, and a
    // zero denominator yields -1 instead of dividing.
    const Case cases[] = {
        {10, 6, 4, 15}, {1, 6, 4, 2}, {1, 5, 4, 1}, {3, 13, 8, 5}, {4, 13, 8, 7}, {-1, 6, 4, -2},
        {7, 1, -2, -4}, {5, 5, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mulDiv(c.value, c.numerator, c.denominator), c.result) << c.value << "*" << c.numerator << "/" << c.denominator;
}

TEST(DialogUnits, ConvertsQuartersOfTheWidthAndEighthsOfTheHeight) {
    const DialogUnits units(6, 13);
    // Horizontal values are multiplied by 6 / 4 and vertical ones by 13 / 8: x 10 becomes 15, y 3
    // becomes 4.875 and so 5, width 150 becomes 225 and height 8 becomes 13. In the size below, 65
    // * 13 / 8 = 105.625 rounds to 106.
    EXPECT_EQ(units.rect(QRect(10, 3, 150, 8)), QRect(15, 5, 225, 13));
    EXPECT_EQ(units.size(QSize(170, 65)), QSize(255, 106));
    // Position and size are rounded on their own.
    EXPECT_EQ(units.rect(QRect(1, 1, 1, 1)), QRect(2, 2, 2, 2));
}

TEST(DialogUnits, BaseUnitsComeFromTheDialogFont) {
    const QFont font = dialogFont("MS Sans Serif", 8);
    EXPECT_EQ(font.pointSize(), 8);
    const DialogUnits units(font);
    const QFontMetrics metrics(font);
    EXPECT_EQ(units.charHeight(), metrics.height());
    const int alphabet = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The string has 52 letters, so dividing by 26 gives twice the average width; adding 1 before
    // halving rounds it. An advance of 290 gives 11, then 12 / 2 = 6, where the true average is
    // about 5.6.
    EXPECT_EQ(units.averageCharWidth(), (alphabet / 26 + 1) / 2);
    EXPECT_GT(units.averageCharWidth(), 3);
}

TEST(DialogTemplate, ParsesEveryField) {
    const DialogTemplate t = everyKind();
    EXPECT_EQ(t.id, 9000);
    EXPECT_EQ(t.caption, "Every kind");
    EXPECT_EQ(t.rect, QRect(5, 6, 200, 120));
    EXPECT_EQ(t.fontFace, "MS Sans Serif");
    ASSERT_EQ(t.controls.size(), 14u);
    // Entry 12 is the borshade line, the one control in the template without an "id"; the parser
    // marks it with kNoControlId.
    EXPECT_EQ(t.controls[12].id, kNoControlId);
    EXPECT_EQ(t.controls[12].kind, ControlKind::BorShade);
    EXPECT_TRUE(t.find(5)->has("readonly"));
    EXPECT_EQ(t.find(99), nullptr);
}

TEST(DialogTemplate, RejectsMalformedTemplates) {
    // Besides text that is not JSON, these hold a rect of three numbers, an unknown kind, an
    // unknown control style, an id used twice, an unknown dialog style and a font with its size
    // and face swapped. The parser must throw for each and not fall back to a default.
    const char* bad[] = {
        "not json",
        R"({"id": 1, "rect": [0, 0, 10]})",
        R"({"id": 1, "rect": [0, 0, 10, 10], "controls": [{"kind": "slider", "rect": [0, 0, 1, 1]}]})",
        R"({"id": 1, "rect": [0, 0, 10, 10], "controls": [{"kind": "static", "style": ["centre"], "rect": [0, 0, 1, 1]}]})",
        R"({"id": 1, "rect": [0, 0, 10, 10], "controls": [{"id": 3, "kind": "static", "rect": [0, 0, 1, 1]},
                                                          {"id": 3, "kind": "edit", "rect": [0, 0, 1, 1]}]})",
        R"({"id": 1, "rect": [0, 0, 10, 10], "style": ["resizable"]})",
        R"({"id": 1, "rect": [0, 0, 10, 10], "font": [8, "Arial"]})",
    };
    for (const char* json : bad) EXPECT_THROW(parseDialogTemplate(json, "bad"), TemplateError) << json;
}

TEST(DialogTemplate, MissingTemplateIsReported) {
    try {
        dialogTemplate(1234);
        // Reached only if the call above returns normally, which would otherwise let the test pass
        // without an exception.
        FAIL() << "no error";
    } catch (const TemplateError& e) {
        EXPECT_STREQ(e.what(), "dialog template 1234 is missing");
    }
}

TEST(DialogTemplate, EveryCompiledInTemplateBuilds) {
    const std::vector<int> ids = availableDialogTemplates();
    EXPECT_NE(std::find(ids.begin(), ids.end(), 2011), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), 2015), ids.end());
    for (int id : ids) {
        const DialogTemplate& t = dialogTemplate(id);
        TemplateDialog dialog(id);
        EXPECT_EQ(dialog.size(), dialog.units().size(t.rect.size())) << id;
        for (const ControlTemplate& c : t.controls) {
            // Controls without an id cannot be looked up, so they are left out of the check.
            if (c.id == kNoControlId) continue;
            EXPECT_NE(dialog.controlWidget(c.id), nullptr) << id << " control " << c.id;
        }
    }
}

TEST(TemplateDialog, BuildsEachKindAsItsWidget) {
    TemplateDialog d(everyKind());
    EXPECT_NE(d.control<QLabel>(1), nullptr);
    EXPECT_TRUE(d.control<QPushButton>(2)->isDefault());
    EXPECT_NE(d.control<MyButton>(3), nullptr);
    EXPECT_EQ(d.control<QListWidget>(4)->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // "readonly" and "disabled": shown as a value, neither editable nor focused.
    EXPECT_TRUE(d.control<QLineEdit>(5)->isReadOnly());
    // Without Qt::NoFocus a read-only line edit would still take the keyboard focus.
    EXPECT_EQ(d.control<QLineEdit>(5)->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(d.control<QLineEdit>(5)->property(kDisplayOnlyProperty).toBool());
    EXPECT_EQ(d.control<QLineEdit>(5)->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_FALSE(d.control<QComboBox>(6)->isEditable());
    EXPECT_EQ(d.control<QCheckBox>(7)->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(d.control<QScrollBar>(12)->orientation(), Qt::Horizontal);
    EXPECT_TRUE(d.control<QLabel>(13)->isHidden());
    EXPECT_EQ(d.control<QLabel>(1)->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    // Wrong class or unknown id: nothing.
    EXPECT_EQ(d.control<QPushButton>(1), nullptr);
    EXPECT_EQ(d.control<QWidget>(77), nullptr);
    // The line has no id to look it up by, so it is taken by position; this relies on controls()
    // keeping the template's order.
    auto* line = qobject_cast<QFrame*>(d.controls()[12]);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->frameShape(), QFrame::HLine);
    EXPECT_EQ(line->frameShadow(), QFrame::Sunken);
}

TEST(TemplateDialog, PlacesControlsInDialogUnitsAndTheWindowAtTheTemplatePosition) {
    TemplateDialog d(everyKind());
    const DialogUnits& u = d.units();
    EXPECT_EQ(d.control<QLabel>(1)->geometry(), u.rect(QRect(4, 4, 40, 8)));
    EXPECT_EQ(d.control<QListWidget>(4)->geometry(), u.rect(QRect(4, 20, 60, 40)));
    EXPECT_EQ(d.size(), u.size(QSize(200, 120)));
    EXPECT_EQ(d.pos(), u.point(QPoint(5, 6)));
    // A combo box keeps its closed height; the template gives the open list's.
    EXPECT_LT(d.control<QComboBox>(6)->height(), u.y(60));
}

TEST(TemplateDialog, RadioButtonsAreGroupedByTheGroupFlag) {
    TemplateDialog d(everyKind());
    ASSERT_NE(d.radioGroup(9), nullptr);
    EXPECT_EQ(d.radioGroup(9), d.radioGroup(10));
    EXPECT_NE(d.radioGroup(9), d.radioGroup(11));
    EXPECT_EQ(d.radioGroup(1), nullptr);
    d.control<QRadioButton>(9)->click();
    d.control<QRadioButton>(11)->click();
    // The order of the clicks matters: 10 comes last, so it must clear 9 in its own group and
    // leave 11 checked. Without separate button groups, Qt treats radio buttons under one parent
    // as exclusive, and this click would clear 11 as well.
    d.control<QRadioButton>(10)->click();
    EXPECT_FALSE(d.control<QRadioButton>(9)->isChecked());
    EXPECT_TRUE(d.control<QRadioButton>(10)->isChecked());
    EXPECT_TRUE(d.control<QRadioButton>(11)->isChecked()); // another group
}

TEST(TemplateDialog, AttachReplacesAControlInPlace) {
    TemplateDialog d(everyKind());
    // Copied before attach(), which puts another widget in this one's place.
    const QRect before = d.control<QWidget>(4)->geometry();
    MyList* list = d.attach<MyList>(4, QColor(0, 0, 255));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(d.control<MyList>(4), list);
    EXPECT_EQ(list->geometry(), before);
    EXPECT_EQ(list->headerColor(), QColor(0, 0, 255));
    EXPECT_EQ(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn); // the template's flags again
    EXPECT_EQ(list->parentWidget(), &d);
    EXPECT_EQ(d.attach<MyList>(99), nullptr);
    // Tab order still follows the template: push (2), owner (3), list (4), ...
    EXPECT_EQ(d.control<MyButton>(3)->nextInFocusChain(), list);
}

TEST(TemplateDialog, EscapeClosesAPopupWith2AndIsIgnoredByAChild) {
    TemplateDialog popup(everyKind());
    popup.show();
    popup.reject();
    // QDialog::reject() on its own would leave 0; the dialog must report 2.
    EXPECT_EQ(popup.result(), 2);
    EXPECT_FALSE(popup.isVisible());

    DialogTemplate childTemplate = everyKind();
    childTemplate.style = QStringList{"child", "visible"};
    // Declared before the child so that it is destroyed after it. In the other order the parent
    // would delete a child that lives on the stack.
    QWidget parent;
    TemplateDialog child(childTemplate, &parent);
    parent.show();
    child.show();
    EXPECT_FALSE(child.isWindow());
    EXPECT_EQ(child.pos(), child.units().point(QPoint(5, 6)));
    child.reject();
    EXPECT_TRUE(child.isVisible());
}

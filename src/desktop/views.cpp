/*
 * Builds the Qt widget trees for the program's forms, with the layout picked by the form's
 * concrete class. Each builder here makes its widgets through named() or createWidget, so their
 * object names tie them to the form's controls, and puts them in layouts that make them children
 * of the view. bindForm comes last in each, once the whole tree hangs under the view. Apart from
 * the splash screen, the views built here are FormDialog windows, which keep their own state for
 * closing, dragging and first placement.
 */
#include "desktop/views.h"

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "desktop/binders.h"
#include "desktop/view_kit.h"
#include "diagnosis/frmDiagnosis.h"
#include "run/limits.h"
#include "screens/frmOptions.h"
#include "screens/frmOrvex.h"
#include "shell/frmLogin.h"
#include "shell/frmNewSubject.h"
#include "shell/frmSplash.h"

namespace orvex::desktop {

FormDialog::FormDialog(std::function<void()> onClose) : onClose_(std::move(onClose)) {}

// Qt brings both Escape and a close of the window here. QDialog::reject is not called, so this
// method itself never hides the dialog: an empty onClose_ makes the request do nothing, and a set
// one has to bring about the closing itself.
void FormDialog::reject() {
    if (onClose_) runGuarded(onClose_);
}

void FormDialog::showEvent(QShowEvent* event) {
    // placed_ limits this to the first show, so a dialog that is hidden and shown again keeps its
    // position. The move comes before the base handler because QDialog positions a dialog itself
    // unless it has already been moved explicitly.
    if (placement_ && !placed_) {
        move(placement_(*this));
        placed_ = true;
    }
    QDialog::showEvent(event);
}

void FormDialog::mousePressEvent(QMouseEvent* event) {
    // The offset is taken from the frame's corner, not the client area's, because move() also sets
    // the frame's corner. With the frame at (100, 50) and a press at (130, 70), grab_ is (30, 20);
    // a pointer at (200, 100) then moves the dialog to (170, 80).
    if (event->button() == Qt::LeftButton)
        grab_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    QDialog::mousePressEvent(event);
}

void FormDialog::mouseMoveEvent(QMouseEvent* event) {
    // A move event names no single button, so the held ones are read from buttons(). grab_ is
    // empty when the press was handled by a child widget, and then the dialog stays put.
    if (grab_ && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - *grab_);
    QDialog::mouseMoveEvent(event);
}

void FormDialog::mouseReleaseEvent(QMouseEvent* event) {
    // The release of whichever button ends the drag; the next one needs a new left press.
    grab_.reset();
    QDialog::mouseReleaseEvent(event);
}

// Tries three positions in order of preference, each pushed into the room first and only then
// tested for overlap, so a position that fits the room only by sliding back over keepClear is
// passed over. All coordinates must be in the same system.
QPoint placeClearOf(QRect keepClear, QSize size, QRect room) {
    auto within = [&](QPoint at) {
        // QRect::right() is left + width - 1, hence the + 1 here and below. The max keeps the
        // upper bound from dropping under the lower one, which std::clamp does not allow; a window
        // larger than the room is therefore aligned with its left or top edge.
        at.setX(std::clamp(at.x(), room.left(),
                           std::max(room.left(), room.right() + 1 - size.width())));
        at.setY(std::clamp(at.y(), room.top(),
                           std::max(room.top(), room.bottom() + 1 - size.height())));
        return at;
    };
    constexpr int gap = 8;
    const QPoint candidates[] = {{keepClear.left(), keepClear.bottom() + 1 + gap},
                                 {keepClear.right() + 1 + gap, keepClear.top()},
                                 {keepClear.left() - gap - size.width(), keepClear.top()}};
    for (QPoint at : candidates) {
        const QPoint placed = within(at);
        // For a room of 1000 x 800 at (0, 0) and keepClear of 400 x 200 at (100, 100), a 300 x 300
        // window goes below, at (100, 308). One of 300 x 550 would be pushed up from 308 to 250
        // and overlap, so it goes to the right, at (508, 100).
        if (!QRect(placed, size).intersects(keepClear)) return placed;
    }
    return within(candidates[0]);
}

// Looks the main window up by object name among the visible top-level windows, so it depends on
// the names given to the views. Without a visible main window or test frame it falls back to the
// centre of the available screen area.
QPoint diagnosisPlacement(const QWidget& dialog) {
    QWidget* main = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QStringLiteral("frmOrvex") && window->isVisible())
            main = window;
    const QScreen* screen = main ? main->screen() : dialog.screen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    // Takes the larger of the present size and the size hint in each dimension, since the dialog
    // may not have reached its laid-out size when it is first placed.
    const QSize size = dialog.frameGeometry().size().expandedTo(dialog.sizeHint());
    QWidget* tests = main ? main->findChild<QWidget*>(QStringLiteral("fraTests")) : nullptr;
    if (!tests || !tests->isVisible())
        return room.center() - QPoint(size.width() / 2, size.height() / 2);
    // The frame's own position is relative to its parent, so it is mapped to global coordinates,
    // the ones room and move() use.
    return placeClearOf(QRect(tests->mapToGlobal(QPoint()), tests->size()), size, room);
}

// The switch has no default, so a compiler that checks enum switches can point out a newly added
// kind. Callers have to test the result for nullptr before they put it in a layout, as plainView
// does.
QWidget* createWidget(ui::Control& control, QWidget* parent) {
    using ui::Kind;
    switch (control.kind()) {
    case Kind::Label: return named<QLabel>(control, parent);
    case Kind::TextBox: return named<QLineEdit>(control, parent);
    case Kind::CheckBox: return named<QCheckBox>(control, parent);
    case Kind::OptionButton: return named<QRadioButton>(control, parent);
    case Kind::ComboBox: return named<QComboBox>(control, parent);
    case Kind::ListBox: return named<QListWidget>(control, parent);
    case Kind::ScrollBar: return named<QScrollBar>(control, parent);
    case Kind::Frame: return named<QGroupBox>(control, parent);
    case Kind::Button: return named<QPushButton>(control, parent);
    case Kind::Image: return named<QLabel>(control, parent);
    case Kind::Chart: return named<ChartBar>(control, parent);
    case Kind::TabControl: {
        auto* tabs = named<QTabWidget>(control, parent);
        // The cast relies on kind() telling the true class. One blank, untitled page is made per
        // caption, so the page indexes match those of the captions.
        for (std::size_t i = 0; i < static_cast<ui::TabControl&>(control).captions().size(); ++i)
            tabs->addTab(new QWidget, QString());
        return tabs;
    }
    case Kind::Timer:
    case Kind::Line: return nullptr;
    }
    return nullptr;
}

namespace {

QWidget* splashView(frmSplash& form) {
    // A plain frameless window rather than a FormDialog, so it has none of that class's dragging
    // or closing behaviour.
    auto* view = new QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint);
    view->setObjectName(QStringLiteral("frmSplash"));
    auto* panel = new QFrame;
    panel->setFrameShape(QFrame::Box);
    panel->setLineWidth(2);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(36, 28, 36, 24);
    auto* product = named<QLabel>(form.lblProductName);
    product->setFont(scaledFont(product->font(), 3.0, true));
    auto* version = named<QLabel>(form.lblVersion);
    version->setFont(scaledFont(version->font(), 1.2, true));
    layout->addWidget(product);
    layout->addWidget(named<QLabel>(form.lblPlatform));
    layout->addWidget(version);
    layout->addStretch();
    auto* credits = named<QLabel>(form.lblCredits);
    credits->setWordWrap(true);
    layout->addWidget(credits);
    auto* trademark = named<QLabel>(form.lblTrademark);
    trademark->setFont(scaledFont(trademark->font(), 0.85, false));
    layout->addWidget(trademark);
    // Adding the panel to this layout makes it a child of the view and brings all the labels with
    // it, which has to happen before bindForm is given the view.
    auto* outer = new QVBoxLayout(view);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);
    view->setFixedSize(480, 300);
    bindForm(form, view);
    return view;
}

QWidget* loginView(frmLogin& form) {
    // No close handler is passed, so Escape and the window frame do nothing and the two buttons
    // remain as the ways out.
    auto* view = new FormDialog;
    view->setObjectName(QStringLiteral("frmLogin"));
    auto* grid = new QGridLayout(view);
    grid->addWidget(named<QLabel>(form.tagName), 0, 0);
    grid->addWidget(named<QLineEdit>(form.txtName), 0, 1);
    grid->addWidget(named<QLabel>(form.tagType), 1, 0);
    grid->addWidget(named<QComboBox>(form.cboType), 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(named<QPushButton>(form.cmdOk));
    buttons->addWidget(named<QPushButton>(form.cmdQuit));
    grid->addLayout(buttons, 2, 0, 1, 2);
    grid->setColumnMinimumWidth(1, 240);
    bindForm(form, view);
    return view;
}

// The close handler keeps a reference to the form, so the form has to outlive every attempt to
// close the dialog. It clicks the Cancel control itself, which keeps a single path for giving up.
QWidget* newSubjectView(frmNewSubject& form) {
    // Closing the window is taken as Cancel: the participant gives up the registration.
    auto* view = new FormDialog([&form] { form.btnCancel.click(); });
    view->setObjectName(QStringLiteral("frmNewSubject"));
    auto* grid = new QGridLayout(view);
    grid->addWidget(named<QLabel>(form.tagLogin), 0, 0);
    grid->addWidget(named<ElidingLabel>(form.lblLogin), 0, 1, 1, 2);
    grid->addWidget(named<QLabel>(form.tagAge), 1, 0);
    grid->addWidget(named<QLineEdit>(form.txtAge), 1, 1, 1, 2);
    grid->addWidget(named<QLabel>(form.lblGender), 2, 0);
    // Qt treats radio buttons with the same parent as one exclusive group. Both become children of
    // the dialog here; putting just one of them in a box of its own would let both be checked.
    grid->addWidget(named<QRadioButton>(form.optFemale), 2, 1);
    grid->addWidget(named<QRadioButton>(form.optMale), 2, 2);
    grid->addWidget(named<QComboBox>(form.boxMajor), 3, 0, 1, 3);
    auto* history = named<QLabel>(form.lblHistory);
    history->setWordWrap(true);
    grid->addWidget(history, 4, 0, 1, 3);
    auto* text = named<QPlainTextEdit>(form.txtHistory);
    text->setFixedHeight(90);
    grid->addWidget(text, 5, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(named<QPushButton>(form.btnBegin));
    buttons->addWidget(named<QPushButton>(form.btnCancel));
    grid->addLayout(buttons, 6, 0, 1, 3);
    grid->setColumnMinimumWidth(1, 120);
    grid->setColumnMinimumWidth(2, 120);
    bindForm(form, view);
    return view;
}

// The boxes appear in the order of the list. The stretch below them takes up spare height, so they
// stay at the top when a taller group shares the grid row. The group has no parent until the
// caller adds it to a layout.
QGroupBox* checkGroup(ui::Frame& frame, std::initializer_list<ui::CheckBox*> boxes) {
    auto* group = named<QGroupBox>(frame);
    auto* layout = new QVBoxLayout(group);
    for (ui::CheckBox* box : boxes) layout->addWidget(named<QCheckBox>(*box));
    layout->addStretch();
    return group;
}

// One slider row of the time parameters: title, then end labels around the slider, value, unit.
void sliderRows(QGridLayout* grid, int row, ui::Label& title, ui::Label& min, ui::ScrollBar& bar,
                ui::Label& max, ui::Label& value, ui::Label& unit) {
    // Each call fills two grid rows, row and row + 1, over five columns. That is why optionsView
    // passes 0 and 2 and puts the start time in row 4.
    grid->addWidget(named<QLabel>(title), row, 0, 1, 5);
    grid->addWidget(named<QLabel>(min), row + 1, 0, Qt::AlignRight);
    auto* slider = named<QScrollBar>(bar);
    slider->setMinimumWidth(260);
    grid->addWidget(slider, row + 1, 1);
    grid->addWidget(named<QLabel>(max), row + 1, 2);
    auto* shown = named<QLabel>(value);
    // The reserved width and the right alignment keep the unit label from shifting as the number
    // gains or loses a digit.
    shown->setMinimumWidth(24);
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(shown, row + 1, 3);
    grid->addWidget(named<QLabel>(unit), row + 1, 4);
}

QWidget* optionsView(frmOptions& form) {
    auto* view = new FormDialog;
    view->setObjectName(QStringLiteral("frmOptions"));
    auto* layout = new QVBoxLayout(view);

    auto* experiment = named<QGroupBox>(form.fraExperiment);
    auto* groups = new QGridLayout(experiment);
    auto* scoring = named<QGroupBox>(form.fraScoring);
    auto* scores = new QFormLayout(scoring);
    // Each label is paired with its field, and the order of the pairs is the order of the rows on
    // the screen.
    const std::pair<ui::Label*, ui::TextBox*> scoreRows[] = {
        {&form.tagHealAward, &form.txtHealAward},   {&form.tagBeliefCost, &form.txtBeliefCost},
        {&form.tagTestCost, &form.txtTestCost},     {&form.tagBeliefBuffer, &form.txtBeliefBuffer},
        {&form.tagTestBuffer, &form.txtTestBuffer}, {&form.tagInitScore, &form.txtInitScore}};
    for (auto [tag, box] : scoreRows) {
        auto* edit = named<QLineEdit>(*box);
        edit->setFixedWidth(70);
        scores->addRow(named<QLabel>(*tag), edit);
    }
    // Scoring fills rows 0 and 1 of column 0 and feedback the same rows of column 2, with patients
    // above diagnosis between them. Treatments and viewable share row 2 below, so a new group must
    // avoid these spans.
    groups->addWidget(scoring, 0, 0, 2, 1);
    groups->addWidget(checkGroup(form.fraPatients, {&form.chkCycle, &form.chkOptionsFrequency}), 0,
                      1);
    groups->addWidget(checkGroup(form.fraDiagnosis, {&form.chkInitToBaseRates, &form.chkNormalize,
                                                     &form.chkDiagnoseAll, &form.chkStopTime,
                                                     &form.chkForce, &form.chkYoke}),
                      1, 1);
    groups->addWidget(
        checkGroup(form.fraFeedback,
                   {&form.chkShowNormalize, &form.chkUseNormalize, &form.chkDiseaseProbability,
                    &form.chkBestTreatment, &form.chkFeedbackTests, &form.chkFeedbackSymptom}),
        0, 2, 2, 1);
    groups->addWidget(
        checkGroup(form.fraTreatments, {&form.chkOneTreatment, &form.chkRisk, &form.chkTreatments}),
        2, 0);
    groups->addWidget(
        checkGroup(form.fraViewable, {&form.chkTreatmentTable, &form.chkSVD, &form.chkBaseRates}),
        2, 1);
    layout->addWidget(experiment);

    auto* time = named<QGroupBox>(form.fraTime);
    auto* rows = new QGridLayout(time);
    sliderRows(rows, 0, form.tagLength, form.tagLengthMin, form.hsbLength, form.tagLengthMax,
               form.lblLength, form.tagLengthUnit);
    sliderRows(rows, 2, form.tagRate, form.tagRateMin, form.hsbRate, form.tagRateMax, form.lblRate,
               form.tagRateUnit);
    auto* start = new QHBoxLayout;
    start->addWidget(named<QLabel>(form.tagTime));
    for (int i = 0; i < 2; ++i) {
        auto* box = named<QLineEdit>(form.txtTime[i]);
        box->setFixedWidth(36);
        box->setAlignment(Qt::AlignCenter);
        start->addWidget(box);
        // The separator is added once, after the first box, which gives box, colon, box.
        if (i == 0) start->addWidget(named<QLabel>(form.tagTimeColon));
    }
    start->addStretch();
    start->addWidget(named<QPushButton>(form.cmdStart));
    rows->addLayout(start, 4, 0, 1, 5);
    // Column 1 holds the sliders, so they take the extra width while the labels around them keep
    // theirs.
    rows->setColumnStretch(1, 1);
    layout->addWidget(time);
    bindForm(form, view);
    return view;
}

// The hypothesis rows in a column on the right, each add button to the left of the row it adds,
// the message beside the first row, the three ways out along the bottom.
QWidget* diagnosisView(frmDiagnosis& form) {
    auto* view = new FormDialog;
    view->setObjectName(QStringLiteral("frmDiagnosis"));
    auto* layout = new QVBoxLayout(view);
    auto* grid = new QGridLayout;
    auto* error = named<QLabel>(form.lblError);
    error->setWordWrap(true);
    error->setMinimumWidth(180);
    error->setStyleSheet(QStringLiteral("color: #b00000;"));
    grid->addWidget(error, 0, 0, Qt::AlignTop);
    // Collects the widgets in the order the Tab key is to visit them: the disease and meter of row
    // 0, its add button, then row 1 and so on, with the bottom buttons at the end.
    std::vector<QWidget*> tabOrder;
    for (int i = 0; i < maxDiseases; ++i) {
        auto* frame = named<QGroupBox>(form.fraHypothesis[i]);
        // A hidden row keeps its room, so the screen has one size whatever rows are in use and
        // stays where it was placed, within the screen.
        QSizePolicy keep = frame->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        frame->setSizePolicy(keep);
        auto* row = new QGridLayout(frame);
        row->addWidget(named<QLabel>(form.lblSelect[i]), 0, 0);
        auto* disease = named<QComboBox>(form.cboHypothesis[i]);
        disease->setMinimumWidth(170);
        row->addWidget(disease, 1, 0);
        row->addWidget(named<QLabel>(form.lblBeliefMeter[i]), 0, 1);
        auto* meter = named<QScrollBar>(form.hsbBelief[i]);
        meter->setMinimumWidth(220);
        row->addWidget(meter, 1, 1);
        auto* value = named<QLabel>(form.lblBelief[i]);
        value->setMinimumWidth(40);
        row->addWidget(value, 1, 2);
        row->setColumnStretch(1, 1);
        // A hidden meter keeps its place, so the rows do not shift as diseases are chosen.
        for (QWidget* kept : {static_cast<QWidget*>(meter), static_cast<QWidget*>(value)}) {
            QSizePolicy policy = kept->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            kept->setSizePolicy(policy);
        }
        grid->addWidget(frame, i, 1);
        tabOrder.push_back(disease);
        tabOrder.push_back(meter);
        // Add button i stands in grid row i + 1, so index 0 is beside hypothesis 1 and index 2
        // beside hypothesis 3. Row 0 of this column already holds the message.
        if (i < 3) {
            auto* add = named<QPushButton>(form.cmdAdd[i]);
            grid->addWidget(add, i + 1, 0, Qt::AlignVCenter);
            tabOrder.push_back(add);
        }
    }
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    layout->addStretch();
    auto* buttons = new QHBoxLayout;
    for (ui::Button* button : {&form.cmdCancel, &form.cmdTests, &form.cmdDiagnose}) {
        auto* widget = named<QPushButton>(*button);
        // Push buttons in a QDialog are auto-default, which lets Enter press one that does not
        // have the focus. Turning it off keeps Enter in another field from triggering these three.
        widget->setAutoDefault(false);
        buttons->addWidget(widget);
        tabOrder.push_back(widget);
    }
    layout->addLayout(buttons);
    // Qt links only widgets of the same window, so this waits until the layouts have brought them
    // all under the view. Each step joins a widget to the one before it, hence the start at 1.
    for (std::size_t i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
    view->setMinimumWidth(720);
    // The function is only stored here and runs at the first show, when the main window's real
    // position can be read.
    view->setPlacement([](const FormDialog& dialog) { return diagnosisPlacement(dialog); });
    bindForm(form, view);
    return view;
}

// A form without a layout of its own: its controls one under the other.
QWidget* plainView(ui::Form& form) {
    auto* view = new FormDialog;
    view->setObjectName(toQString(form.name()));
    auto* layout = new QVBoxLayout(view);
    // Timers and lines yield no widget and are left out of the layout; the others follow the
    // form's own order.
    for (ui::Control* control : form.controls())
        if (QWidget* widget = createWidget(*control, nullptr)) layout->addWidget(widget);
    bindForm(form, view);
    return view;
}

}  // namespace

// Tests the concrete class of the form, so a new screen without a branch here falls through to
// plainView. The result has no parent widget, and the caller has to take charge of it.
QWidget* createView(ui::Form& form) {
    if (auto* splash = dynamic_cast<frmSplash*>(&form)) return splashView(*splash);
    if (auto* login = dynamic_cast<frmLogin*>(&form)) return loginView(*login);
    if (auto* subject = dynamic_cast<frmNewSubject*>(&form)) return newSubjectView(*subject);
    if (auto* options = dynamic_cast<frmOptions*>(&form)) return optionsView(*options);
    if (auto* main = dynamic_cast<frmOrvex*>(&form)) return createMainView(*main);
    if (auto* diagnosis = dynamic_cast<frmDiagnosis*>(&form)) return diagnosisView(*diagnosis);
    return plainView(form);
}

}  // namespace orvex::desktop

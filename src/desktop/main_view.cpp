// The main window: status panel, tab control and feedback on the left; health monitor, symptom
// notes and score on the right. The monitor and the feedback frame stand at twips positions,
// since the system draws lines on them in twips; the rest uses Qt layouts.
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetricsF>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "desktop/binders.h"
#include "desktop/view_kit.h"
#include "desktop/views.h"
#include "run/limits.h"
#include "screens/frmOrvex.h"

namespace orvex::desktop {

namespace {

// Places a widget of an absolutely laid out container at twips of that container's coordinates.
void placeTwips(QWidget* widget, QWidget* container, int left, int top, int width, int height) {
    const QPoint origin = twipsOrigin(container);
    widget->setParent(container);
    widget->setGeometry(twipsToPixels(left - origin.x()), twipsToPixels(top - origin.y()),
                        twipsToPixels(width), twipsToPixels(height));
}

QLabel* valueLabel(ui::Label& label) {
    auto* widget = named<QLabel>(label);
    widget->setFont(scaledFont(widget->font(), 1.15, true));
    return widget;
}

QPlainTextEdit* readOnlyText(ui::TextBox& box) {
    auto* text = named<QPlainTextEdit>(box);
    text->setReadOnly(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return text;
}

// A list that keeps its lines whole within its width: its fixed-pitch font shrinks, down to a
// floor, until the widest line fits, so that no column of a table stands behind a scroll bar; it
// grows back to full size when the lines allow. (The list's own hooks, not its model's signals,
// which also come while the list is being destroyed.)
class FittingList : public QListWidget {
public:
    using QListWidget::QListWidget;
    void setFullFont(QFont full, double floorPoints) {
        full_ = std::move(full);
        floor_ = floorPoints;
        fit();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QListWidget::resizeEvent(event);
        fit();
    }
    void rowsInserted(const QModelIndex& parent, int start, int end) override {
        QListWidget::rowsInserted(parent, start, end);
        fit();
    }
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles) override {
        QListWidget::dataChanged(topLeft, bottomRight, roles);
        fit();
    }
    void reset() override {
        QListWidget::reset();
        fit();
    }

private:
    void fit() {
        if (floor_ <= 0) return;  // no full size yet
        const QFontMetricsF metrics(full_);
        double widest = 0;
        for (int i = 0; i < count(); ++i)
            widest = std::max(widest, metrics.horizontalAdvance(item(i)->text()));
        // The room a line has: the viewport (without a vertical scroll bar, if shown), less the
        // margins of an item.
        const double room = viewport()->width() - 8.0;
        QFont font = full_;
        if (widest > room && widest > 0)
            font.setPointSizeF(std::max(floor_, full_.pointSizeF() * room / widest));
        if (font != this->font()) setFont(font);
    }

    QFont full_;
    double floor_ = 0;
};

class MainView : public QWidget {
public:
    explicit MainView(frmOrvex& form) : form_(form) {
        setObjectName(QStringLiteral("frmOrvex"));
        auto* columns = new QHBoxLayout(this);
        columns->setContentsMargins(6, 6, 6, 6);
        auto* left = new QVBoxLayout;
        left->addWidget(statusPanel());
        tabs_ = named<QTabWidget>(form_.tabOrvex);
        tabs_->addTab(patientPage(), QString());
        tabs_->addTab(testsPage(), QString());
        tabs_->addTab(treatmentsPage(), QString());
        tabs_->setMinimumWidth(540);
        left->addWidget(tabs_, 1);
        columns->addLayout(left, 1);

        // Below the monitor the score and "Next Patient" stand beside the symptom notes, not
        // under them: the notes keep their full height in an aborted episode, and the window
        // keeps one height in every state, within a 768-pixel screen.
        auto* right = new QVBoxLayout;
        right->addWidget(healthMonitor());
        auto* lower = new QHBoxLayout;
        lower->addWidget(symptomsFrame(), 1, Qt::AlignTop);
        auto* ending = new QVBoxLayout;
        ending->addWidget(scoreFrame());
        auto* next = named<QPushButton>(form_.cmdNextPatient);
        next->setFont(scaledFont(next->font(), 1.2, true));
        next->setMinimumSize(180, 34);
        ending->addWidget(next, 0, Qt::AlignLeft);
        ending->addStretch();
        lower->addLayout(ending, 0);
        right->addLayout(lower, 1);
        // As wide as the monitor in every state, so nothing moves when the score appears.
        right->setContentsMargins(0, 0, 0, 0);
        auto* rightPanel = new QWidget;
        rightPanel->setLayout(right);
        rightPanel->setMaximumWidth(rightPanel->minimumSizeHint().width());
        columns->addWidget(rightPanel, 0);

        // The feedback covers the tab control between episodes.
        feedback_ = feedbackFrame();
        feedback_->setParent(this);
        tabs_->installEventFilter(this);
        bindForm(form_, this);
        resize(1130, 720);
        // At the top left of the screen's free area, so that the window's frame and title, which
        // the window manager adds, still fit a 1366 x 768 screen.
        if (const QScreen* screen = this->screen()) move(screen->availableGeometry().topLeft());
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        runGuarded([this] { form_.unload(); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == tabs_ &&
            (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
            feedback_->setGeometry(tabs_->geometry());
            feedback_->raise();
        }
        return false;
    }

private:
    QWidget* statusPanel() {
        auto* frame = named<QGroupBox>(form_.fraStatus);
        auto* grid = new QGridLayout(frame);
        auto* welcome = named<ElidingLabel>(form_.lblWelcome);
        welcome->setFont(scaledFont(welcome->font(), 1.4, true));
        grid->addWidget(welcome, 0, 0, 1, 6);
        grid->addWidget(named<QLabel>(form_.tagPatient), 1, 0);
        grid->addWidget(valueLabel(form_.lblPatientName), 1, 1, 1, 5);
        grid->addWidget(named<QLabel>(form_.tagClock), 2, 0);
        grid->addWidget(valueLabel(form_.lblClock), 2, 1);
        grid->addWidget(named<QLabel>(form_.tagHealth), 2, 2);
        grid->addWidget(valueLabel(form_.lblHealth), 2, 3);
        grid->addWidget(named<QLabel>(form_.tagScore), 2, 4);
        grid->addWidget(valueLabel(form_.lblScore), 2, 5);
        for (int column : {1, 3, 5}) grid->setColumnStretch(column, 1);
        return frame;
    }

    // The monitor stands where the form puts its plot rectangle; its labels are placed around it.
    QWidget* healthMonitor() {
        const ui::Label& screen = form_.lblHealthScreen;
        const int L = screen.left(), T = screen.top(), W = screen.width(), H = screen.height();
        auto* panel = new QWidget;
        panel->setObjectName(QStringLiteral("healthMonitor"));
        setTwipsOrigin(panel, {L - 1200, T - 480});
        panel->setFixedSize(twipsToPixels(1200 + W + 300), twipsToPixels(480 + H + 660));

        auto* border = named<QLabel>(form_.lblHealthBorder, panel);
        border->setGeometry(panel->rect());
        border->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        border->setMargin(3);
        border->setFont(scaledFont(border->font(), 1.0, true));
        auto* plot = named<QLabel>(form_.lblHealthScreen, panel);
        plot->setStyleSheet(QStringLiteral("background-color: black;"));
        plot->setGeometry(QRect(QPoint(), QSize(twipsToPixels(W), twipsToPixels(H))));

        for (int i = 0; i < 5; ++i) {
            auto* label = named<QLabel>(form_.lblHealthScale[i]);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            placeTwips(label, panel, L - 700, T + H * i / 4 - 120, 560, 240);
        }
        for (int i = 0; i < 7; ++i) {
            auto* label = named<QLabel>(form_.lblX[i]);
            label->setAlignment(Qt::AlignCenter);
            placeTwips(label, panel, L + W * (i + 1) / 8 - 400, T + H + 60, 800, 240);
        }
        auto* timeTitle = named<QLabel>(form_.lblMonitorX);
        timeTitle->setAlignment(Qt::AlignCenter);
        placeTwips(timeTitle, panel, L + W / 2 - 600, T + H + 330, 1200, 260);
        placeTwips(named<QLabel>(form_.lblMonitorY), panel, L - 1140, T - 420, 1000, 260);

        new LineCanvas(form_, {"linHealth", "linTimeScale"}, panel);
        return panel;
    }

    QWidget* patientPage() {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        auto* top = new QHBoxLayout;
        auto* picture = named<QLabel>(form_.imgPatient);
        picture->setFixedSize(130, 150);
        picture->setFrameShape(QFrame::StyledPanel);
        top->addWidget(picture);
        auto* side = new QVBoxLayout;
        auto* data = new QFormLayout;
        const std::pair<ui::Label*, ui::Label*> rows[] = {{&form_.tagAge, &form_.lblAge},
                                                          {&form_.tagGender, &form_.lblGender},
                                                          {&form_.tagHeight, &form_.lblHeight},
                                                          {&form_.tagWeight, &form_.lblWeight}};
        for (auto [tag, value] : rows) data->addRow(named<QLabel>(*tag), named<QLabel>(*value));
        side->addLayout(data);
        auto* howTo = named<QLabel>(form_.lblHowTo);
        howTo->setWordWrap(true);
        side->addWidget(howTo);
        top->addLayout(side, 1);
        layout->addLayout(top);

        auto* description = named<QGroupBox>(form_.fraDescription);
        auto* inside = new QVBoxLayout(description);
        inside->addWidget(readOnlyText(form_.txtIntro));
        inside->addWidget(named<QPushButton>(form_.cmdEvidence), 0, Qt::AlignRight);
        layout->addWidget(description, 1);

        auto* comments = named<QGroupBox>(form_.fraComments);
        auto* row = new QHBoxLayout(comments);
        row->addWidget(named<QLineEdit>(form_.txtReasoning), 1);
        row->addWidget(named<QPushButton>(form_.cmdNoteSymptom));
        layout->addWidget(comments);
        return page;
    }

    QWidget* testsPage() {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        auto* tests = named<QGroupBox>(form_.fraTests);
        auto* grid = new QGridLayout(tests);
        grid->addWidget(named<QLabel>(form_.lblTestHeader), 0, 0);
        grid->addWidget(named<QLabel>(form_.lblTimeHeader), 0, 1);
        grid->addWidget(named<QLabel>(form_.lblETAHeader), 0, 2, 1, 2);
        grid->addWidget(named<QLabel>(form_.lblResultsHeader), 0, 4);
        for (int i = 0; i < maxSymptomRows; ++i) {
            grid->addWidget(named<QRadioButton>(form_.optTest[i]), i + 1, 0);
            auto* minutes = named<QLabel>(form_.lblTestTime[i]);
            minutes->setAlignment(Qt::AlignCenter);
            grid->addWidget(minutes, i + 1, 1);
            auto* chart = named<ChartBar>(form_.chartETA[i]);
            chart->setFixedSize(80, 12);
            grid->addWidget(chart, i + 1, 2);
            grid->addWidget(named<QLabel>(form_.lblETA[i]), i + 1, 3);
            grid->addWidget(named<QLabel>(form_.lblTestResult[i]), i + 1, 4);
        }
        grid->addWidget(named<QPushButton>(form_.cmdIssue), 7, 0, Qt::AlignLeft);
        auto* message = named<QLabel>(form_.lblTestMessage);
        message->setWordWrap(true);
        // Two lines are kept for it, and its text never widens the columns, so the rows stand
        // still as messages come and go.
        message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        message->setMinimumHeight(2 * message->fontMetrics().lineSpacing());
        grid->addWidget(message, 7, 1, 1, 4);
        grid->setColumnStretch(0, 1);
        layout->addWidget(tests);

        // The scenario tables line up their columns with blanks.
        auto* table = readOnlyText(form_.txtSvD);
        table->setFont(fixedPitchFont());
        table->setLineWrapMode(QPlainTextEdit::NoWrap);
        const int indent = table->frameWidth() + qRound(table->document()->documentMargin());
        for (ui::Label* line : {&form_.lblSvD, &form_.lblBaseRates}) {
            auto* label = named<QLabel>(*line);
            label->setFont(fixedPitchFont());
            label->setContentsMargins(indent, 0, 0, 0);
            layout->addWidget(label);
            if (line == &form_.lblSvD) layout->addWidget(table, 1);
        }

        auto* diagnose = named<QGroupBox>(form_.fraDiagnose);
        auto* row = new QHBoxLayout(diagnose);
        row->addWidget(named<QPushButton>(form_.cmdDiagnosis));
        auto* current = new QVBoxLayout;
        current->addWidget(named<QLabel>(form_.tagCurrent));
        current->addWidget(valueLabel(form_.lblCurrentHypothesis));
        row->addLayout(current, 1);
        layout->addWidget(diagnose);
        return page;
    }

    QWidget* treatmentsPage() {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        auto* identification = named<QGroupBox>(form_.fraIdentification);
        auto* hypotheses = new QVBoxLayout(identification);
        for (int i = 0; i < maxDiseases; ++i) {
            auto* frame = named<QGroupBox>(form_.fraHypothesis[i]);
            auto* row = new QHBoxLayout(frame);
            auto* name = named<QLabel>(form_.lblHypothesis[i]);
            name->setMinimumWidth(150);
            row->addWidget(name);
            row->addWidget(named<QScrollBar>(form_.hsbBelief[i]), 1);
            auto* belief = named<QLabel>(form_.lblBelief[i]);
            belief->setMinimumWidth(44);
            belief->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            row->addWidget(belief);
            hypotheses->addWidget(frame);
        }
        hypotheses->addWidget(named<QPushButton>(form_.cmdChange), 0, Qt::AlignLeft);
        layout->addWidget(identification);

        auto* treatment = named<QGroupBox>(form_.fraTreatment);
        auto* grid = new QGridLayout(treatment);
        grid->addWidget(named<QComboBox>(form_.cboTreatment), 0, 0);
        grid->addWidget(named<QPushButton>(form_.cmdPrescribe), 0, 1);
        grid->addWidget(named<QLabel>(form_.lblHelpHeader), 1, 0, 1, 2);
        auto* table = named<FittingList>(form_.lstTreatments);
        // Its dotted columns line up only in a fixed-pitch font; at full size it stays readable,
        // and with the hurt columns of four diseases, wider than the tab at full size, it stays
        // legible.
        QFont tableFont = fixedPitchFont();
        tableFont.setPointSizeF(font().pointSizeF());
        table->setFullFont(tableFont, 0.75 * tableFont.pointSizeF());
        grid->addWidget(table, 2, 0, 1, 2);
        grid->setColumnStretch(0, 1);
        layout->addWidget(treatment, 1);
        layout->addStretch();
        return page;
    }

    QWidget* symptomsFrame() {
        auto* frame = named<QGroupBox>(form_.fraSymptoms);
        auto* layout = new QVBoxLayout(frame);
        auto* notes = named<QListWidget>(form_.lstSymptoms);
        notes->setSelectionMode(QAbstractItemView::MultiSelection);
        layout->addWidget(notes);
        layout->addWidget(named<QPushButton>(form_.cmdRemove), 0, Qt::AlignRight);
        layout->addStretch();
        return frame;
    }

    QWidget* scoreFrame() {
        auto* frame = named<QGroupBox>(form_.fraScore);
        auto* grid = new QGridLayout(frame);
        const std::vector<std::vector<ui::Label*>> rows = {
            {&form_.tagPrevious, &form_.lblPrevious},
            {&form_.tagBeliefDiff, &form_.lblDiffScore},
            {&form_.tagPenaltyScore, &form_.tagPenaltyCalc, &form_.lblEqual, &form_.lblPenaltyCalc},
            {&form_.tagTestScore, &form_.lblTestCount, &form_.lblTestFactor, &form_.lblFirstEqual,
             &form_.lblTestScore},
            {&form_.tagRemain, &form_.lblEndHealth, &form_.lblHealthFactor, &form_.lblHealthScore},
            {&form_.tagScoreChange, &form_.lblScoreChange},
            {&form_.tagNewScore, &form_.lblNewScore}};
        // The caption in front, the parts of the sum after it.
        for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
            grid->addWidget(named<QLabel>(*rows[row][0]), row, 0);
            auto* parts = new QHBoxLayout;
            for (std::size_t part = 1; part < rows[row].size(); ++part)
                parts->addWidget(named<QLabel>(*rows[row][part]));
            parts->addStretch();
            grid->addLayout(parts, row, 1);
        }
        grid->addWidget(named<QPushButton>(form_.cmdViewNorm), static_cast<int>(rows.size()), 0, 1,
                        2, Qt::AlignLeft);
        grid->setColumnStretch(1, 1);
        return frame;
    }

    // Rows stand 360 twips apart, so that the belief row lies at 1800 and the normalized row at
    // 2160, where the system points the connecting lines.
    QGroupBox* feedbackFrame() {
        auto* frame = named<QGroupBox>(form_.fraFeedback);
        frame->setAutoFillBackground(true);
        auto label = [&](ui::Label& control, int left, int centre, int width, int height = 300) {
            auto* widget = named<QLabel>(control);
            placeTwips(widget, frame, left, centre - height / 2, width, height);
            return widget;
        };
        const int tagLeft = 120, yourLeft = 2950, yourWidth = 1800, actualLeft = 4800;
        // Beside the connecting lines a value of the actual column ends where they begin; below
        // them it may take the frame's width (a treatment's name is longer than a disease's).
        const int linesLeft = 6100, linesBottom = 2160, frameRight = 8100;
        label(form_.tagFinalDiagnosis, yourLeft, 1080, yourWidth)
            ->setFont(scaledFont(font(), 1.0, true));
        label(form_.tagAnswer, actualLeft, 1080, linesLeft - actualLeft)
            ->setFont(scaledFont(font(), 1.0, true));
        const std::vector<std::array<ui::Label*, 3>> rows = {
            {&form_.tagDisease, &form_.lblFinalDiagnosis, &form_.lblAnswer},
            {&form_.tagYourBelief, &form_.lblDiagnosisBelief, &form_.lblDiseaseBelief},
            {&form_.tagNormalized, &form_.lblDiagNormalized, &form_.lblDiseaseNormalized},
            {&form_.tagDiseaseProbability, &form_.lblDiagChance, &form_.lblDiseaseChance},
            {&form_.tagTreatment, &form_.lblYourTreatment, &form_.lblBestTreatment},
            {&form_.tagTreatmentHeal, &form_.lblYourHeal, &form_.lblActualHeal},
            {&form_.tagTreatmentHurt, &form_.lblYourHurt, &form_.lblActualHurt}};
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const int centre = 1440 + 360 * static_cast<int>(i);
            const int actualRight = centre <= linesBottom ? linesLeft - 60 : frameRight;
            label(*rows[i][0], tagLeft, centre, yourLeft - tagLeft - 60);
            label(*rows[i][1], yourLeft, centre, yourWidth);
            label(*rows[i][2], actualLeft, centre, actualRight - actualLeft);
        }
        // "Diff" and "Penalty" in one column, their values in the next.
        const int sideTagLeft = 6550, sideValueLeft = 7350;
        label(form_.tagDiff, sideTagLeft, 1440, sideValueLeft - sideTagLeft - 60);
        label(form_.lblDiff, sideValueLeft, 1440, frameRight - sideValueLeft);
        label(form_.tagPenalty, sideTagLeft, 2160, sideValueLeft - sideTagLeft - 60);
        label(form_.lblPenalty, sideValueLeft, 2160, frameRight - sideValueLeft);

        // The symptom table opens with a line of disease initials and the results with an empty
        // line, so that row i of both is symptom i; the test names, which open with the first
        // name, start a line lower. One font keeps the three columns' lines together.
        const int blocksTop = 4250, blocksHeight = 2900;
        label(form_.lblSymptomology, tagLeft, 4050, 2500)->setFont(scaledFont(font(), 1.0, true));
        label(form_.tagTestResults, 3600, 4050, 2500)->setFont(scaledFont(font(), 1.0, true));
        const std::array<std::pair<ui::Label*, std::array<int, 2>>, 3> blocks = {
            {{&form_.lblEndSvD, {tagLeft, 3300}},
             {&form_.lblAllTests, {3600, 2200}},
             {&form_.lblTestResults, {5800, 1800}}}};
        for (auto [block, columns] : blocks) {
            auto* widget =
                label(*block, columns[0], blocksTop + blocksHeight / 2, columns[1], blocksHeight);
            widget->setFont(fixedPitchFont());
            widget->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            if (block == &form_.lblAllTests)
                widget->setGeometry(
                    widget->geometry().adjusted(0, widget->fontMetrics().lineSpacing(), 0, 0));
        }

        // The form leaves the connecting lines' design positions to the layout; the system
        // moves only their heights.
        auto design = [](ui::Line& line, int x1, int y1, int x2, int y2) {
            if (!line.x1() && !line.y1() && !line.x2() && !line.y2())
                line.setPoints(x1, y1, x2, y2);
        };
        design(form_.Line0, 6300, 1440, 6500, 1440);
        design(form_.Line1, 6300, 1440, 6300, 1800);
        design(form_.Line2, 6100, 1800, 6300, 1800);
        design(form_.Line3, 6750, 1590, 6750, 2010);
        new LineCanvas(form_, {"Line"}, frame);
        return frame;
    }

    frmOrvex& form_;
    QTabWidget* tabs_ = nullptr;
    QGroupBox* feedback_ = nullptr;
};

}  // namespace

QWidget* createMainView(frmOrvex& form) { return new MainView(form); }

}  // namespace orvex::desktop

#include "desktop/binders.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

namespace orvex::desktop {

QString toQString(const std::string& utf8) {
    // The length is passed along, so a text with a NUL inside is not cut off there.
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string fromQString(const QString& text) { return text.toStdString(); }

// Exceptions must not travel through Qt's event loop, so handlers called from signals and events
// run in here. A std::exception is shown to the user and then ends the process.
void runGuarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, ui::applicationTitle, toQString(error.what()));
        // _Exit runs no destructors and no atexit handlers, so data still buffered in memory is
        // not written on this way out.
        std::_Exit(1);
    }
}

// The origin is kept as a property of the container itself; a container without one reads as (0,
// 0). Set it before the controls inside are bound, because a binder places its widget again only
// when the control's own geometry changes.
void setTwipsOrigin(QWidget* container, QPoint origin) {
    container->setProperty("orvexTwipsOrigin", origin);
}

QPoint twipsOrigin(const QWidget* container) {
    return container ? container->property("orvexTwipsOrigin").toPoint() : QPoint();
}

// Rounds to the nearest pixel. Positions and sizes are rounded separately, so a right edge can lie
// a pixel away from where rounding it directly would put it.
int twipsToPixels(double twips) { return qRound(twips / twipsPerPixel); }

namespace {

// Line breaks of the system's texts are carriage return and line feed; a widget shows one break.
QString displayCaption(const std::string& caption) {
    QString text = toQString(caption);
    // Pairs go first; replacing the lone carriage returns first would turn each pair into two
    // breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// A text box's text as a widget shows it, with the widget position of every character boundary:
// the control counts characters (a line break is two), the widget counts UTF-16 units (a line
// break is one).
struct TextMap {
    // For "A\r\nB" in a multi-line box the display is "A\nB" and the positions are 0, 1, 1, 2, 3:
    // both sides of the carriage return fall on widget position 1. A surrogate pair gets one entry
    // but moves the display on by two units.
    TextMap(const std::string& utf8, bool multiLine) {
        const QString full = toQString(utf8);
        for (qsizetype i = 0; i < full.size();) {
            positions.push_back(static_cast<int>(display.size()));
            const QChar c = full[i];
            if (multiLine && c == QLatin1Char('\r')) {
                ++i;
                if (i < full.size() && full[i] == QLatin1Char('\n')) continue;  // the \n shows it
                display += QLatin1Char('\n');
            } else if (c.isHighSurrogate() && i + 1 < full.size() && full[i + 1].isLowSurrogate()) {
                display += full.mid(i, 2);
                i += 2;
            } else {
                display += c;
                ++i;
            }
        }
        // The boundary after the last character. It is there for an empty text too, so positions
        // is never empty and toWidget always has an entry to return.
        positions.push_back(static_cast<int>(display.size()));
    }
    int characters() const { return static_cast<int>(positions.size()) - 1; }
    int toWidget(int character) const { return positions[std::clamp(character, 0, characters())]; }
    // Finds the first boundary at or after the position. In "A\r\nB" position 1 gives character 1,
    // before the break, and position 2 gives character 3, after it. A position within a surrogate
    // pair moves on to the next character, and one past the end gives the end.
    int toCharacter(int position) const {
        auto found = std::lower_bound(positions.begin(), positions.end(), position);
        return std::min(static_cast<int>(found - positions.begin()), characters());
    }

    QString display;
    std::vector<int> positions;
};

// The character code a key press hands the control, or -1 for keys that type no character
// (arrows, Delete, Tab, function keys).
int characterCode(const QKeyEvent* event) {
    // Tab and Delete are named here because their events can carry a text, which would otherwise
    // be read as a typed character.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return ui::keyEnter;
    case Qt::Key_Backspace: return ui::keyBackspace;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete: return -1;
    default: break;
    }
    // Counted in code points, so a character outside the basic plane is one code although QString
    // holds it in two units. An empty text, as arrows have, or one of several characters gives -1.
    const QList<uint> text = event->text().toUcs4();
    if (text.size() != 1 || text[0] == 127) return -1;
    return static_cast<int>(text[0]);
}

// The part common to all binders: visibility, enabled state, geometry, focus and keys. A binder is
// a child of its widget and is deleted with it. The control is held by plain reference, so it has
// to live as long as the widget can still deliver events.
class Binder : public QObject {
public:
    // The first refresh is not made here, since refreshWidget is still pure virtual while this
    // constructor runs; attach calls it once the derived binder is complete.
    Binder(ui::Control& control, QWidget* widget)
        : QObject(widget), control_(control), widget_(widget) {
        widget->installEventFilter(this);
        // The observer stays with the control after the widget is gone; the guarded pointer is
        // null by then and the call does nothing.
        QPointer<Binder> self(this);
        control.setObserver([self] {
            if (self) self->refresh();
        });
    }

    void refresh() {
        // The rollback restores the earlier value instead of clearing the flag, so a refresh
        // nested in another leaves it set until the outer one is done.
        QScopedValueRollback guard(refreshing_, true);
        widget_->setVisible(control_.visible());
        widget_->setEnabled(control_.enabled());
        applyGeometry();
        refreshWidget();
    }

protected:
    virtual void refreshWidget() = 0;
    // The control's key-press rule; -1 for controls that take no keys.
    virtual int keyPress(int) { return -1; }

    // A user's change: ignored while the widget is being written from the control.
    template <class F>
    void fromUser(F&& handler) {
        if (refreshing_) return;
        runGuarded(handler);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != widget_) return false;
        if (event->type() == QEvent::FocusIn) {
            fromUser([this] {
                // Asking first breaks the circle in which the control's focus moves the widget's,
                // and the widget's focus event moves the control's again.
                if (!control_.hasFocus()) control_.setFocus();
            });
        } else if (event->type() == QEvent::KeyPress) {
            int code = characterCode(static_cast<QKeyEvent*>(event));
            // Keys that type no character go straight to the widget, without asking the control.
            if (code < 0 || refreshing_) return false;
            int result = code;
            runGuarded([&] { result = keyPress(code); });
            // Only 0 stops the key. Any other result, the default -1 included, lets the original
            // event through unchanged; the widget does not receive a replacement code.
            return result == 0;  // a refused key never reaches the widget
        }
        return false;
    }

    ui::Control& control_;
    QWidget* widget_;
    bool refreshing_ = false;

private:
    // Each dimension the system sets (non-zero) is applied; a widget a layout places takes only
    // the size.
    void applyGeometry() {
        const int left = control_.left(), top = control_.top();
        const int width = control_.width(), height = control_.height();
        // Compared in twips against what was applied last, so a refresh for another reason does
        // not undo a placing made elsewhere. A fresh QRect equals (0, 0, 0, 0), so a control that
        // sets no dimension leaves the widget as it was laid out.
        if (QRect(left, top, width, height) == applied_) return;
        applied_ = QRect(left, top, width, height);
        QWidget* parent = widget_->parentWidget();
        // The layout decides the position, so left and top are passed over; a fixed size is the
        // one thing it respects.
        if (parent && parent->layout()) {
            if (width) widget_->setFixedWidth(twipsToPixels(width));
            if (height) widget_->setFixedHeight(twipsToPixels(height));
            return;
        }
        const QPoint origin = twipsOrigin(parent);
        QRect rect = widget_->geometry();
        // One non-zero coordinate applies both; (0, 0) counts as not set. Controls count from the
        // form and widgets from their parent: left 1500 in a container with origin 1200 lies 300
        // twips from its edge.
        if (left || top)
            rect.moveTopLeft({twipsToPixels(left - origin.x()), twipsToPixels(top - origin.y())});
        if (width) rect.setWidth(twipsToPixels(width));
        if (height) rect.setHeight(twipsToPixels(height));
        widget_->setGeometry(rect);
    }

    QRect applied_;
};

class LabelBinder : public Binder {
public:
    LabelBinder(ui::Label& label, QLabel* widget)
        : Binder(label, widget), label_(label), view_(widget) {
        // Otherwise Qt would guess the format, and a caption that looks like markup would be shown
        // as rich text.
        widget->setTextFormat(Qt::PlainText);
    }

private:
    void refreshWidget() override {
        const QString text = displayCaption(label_.caption());
        if (view_->text() != text) view_->setText(text);
        view_->setFrameShape(label_.borderStyle() == 1 ? QFrame::Box : QFrame::NoFrame);
        view_->setAutoFillBackground(label_.backStyle() == 1);
    }

    ui::Label& label_;
    QLabel* view_;
};

// Serves one-line and multi-line boxes; exactly one of line_ and plain_ is set. Texts and
// selections pass through a TextMap in both directions, because control and widget count positions
// differently.
class TextBoxBinder : public Binder {
public:
    TextBoxBinder(ui::TextBox& box, QLineEdit* line) : Binder(box, line), box_(box), line_(line) {
        // textEdited reports typing but not setText. The multi-line widget has no such signal: its
        // textChanged also fires for the program's own writing, which userEdited has to sort out.
        connect(line, &QLineEdit::textEdited, this, [this] { userEdited(); });
        connect(line, &QLineEdit::selectionChanged, this, [this] { userSelected(); });
        connect(line, &QLineEdit::cursorPositionChanged, this, [this] { userSelected(); });
    }
    TextBoxBinder(ui::TextBox& box, QPlainTextEdit* plain)
        : Binder(box, plain), box_(box), plain_(plain) {
        // Tab moves on to the next control, as in a one-line box: a participant working from
        // the keyboard is never caught in a text, and no note holds a tab typed by mistake.
        plain->setTabChangesFocus(true);
        connect(plain, &QPlainTextEdit::textChanged, this, [this] { userEdited(); });
        connect(plain, &QPlainTextEdit::selectionChanged, this, [this] { userSelected(); });
        connect(plain, &QPlainTextEdit::cursorPositionChanged, this, [this] { userSelected(); });
    }

private:
    bool multiLine() const { return plain_ != nullptr; }

    QString shownText() const {
        if (line_) return line_->text();
        // The raw text keeps non-breaking spaces, which toPlainText would turn into plain ones;
        // the comparison with the control's text would then never match. In return the paragraph
        // and line separators have to be replaced here.
        QString text = plain_->document()->toRawText();
        text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        text.replace(QChar::LineSeparator, QLatin1Char('\n'));
        return text;
    }

    std::pair<int, int> shownSelection() const {  // start and end, in widget positions
        if (line_) {
            // Without a selection selectionStart() is -1, so the caret stands for both ends.
            if (!line_->hasSelectedText())
                return {line_->cursorPosition(), line_->cursorPosition()};
            int start = line_->selectionStart();
            return {start, start + static_cast<int>(line_->selectedText().size())};
        }
        QTextCursor cursor = plain_->textCursor();
        return {cursor.selectionStart(), cursor.selectionEnd()};
    }

    void refreshWidget() override {
        TextMap map(box_.text(), multiLine());
        // Written only when different, since setting a text moves the caret and discards the undo
        // history.
        if (shownText() != map.display) {
            if (line_)
                line_->setText(map.display);
            else
                plain_->setPlainText(map.display);
        }
        if (userEditing_) return;  // the widget's own caret stands until the edit is pushed
        const int start = map.toWidget(box_.selStart());
        const int end = map.toWidget(box_.selStart() + box_.selLength());
        if (shownSelection() == std::pair(start, end)) return;
        if (line_) {
            if (start == end)
                line_->setCursorPosition(start);
            else
                line_->setSelection(start, end - start);
        } else {
            QTextCursor cursor = plain_->textCursor();
            // The first call sets the anchor and drops the old selection; the second stretches the
            // new one up to the end.
            cursor.setPosition(start);
            cursor.setPosition(end, QTextCursor::KeepAnchor);
            plain_->setTextCursor(cursor);
        }
    }

    // Pushes an edited text to the control, then settles the caret: if the control kept the text,
    // the user's selection is pushed, and if it changed the text, the widget is rewritten from the
    // control.
    void userEdited() {
        if (refreshing_) return;
        QString shown = shownText();
        // Nothing to push: textChanged also fires when only the formatting changes.
        if (shown == TextMap(box_.text(), multiLine()).display) return;
        // Back to the control's line breaks: "A\nB" in the widget is stored as "A\r\nB", four
        // characters.
        if (multiLine()) shown.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        {
            // While the text is being pushed, a refresh from the control's observer must not move
            // the caret, and a selection signal must not be measured against a half-changed state.
            QScopedValueRollback editing(userEditing_, true);
            fromUser([&] { box_.setText(fromQString(shown)); });
        }
        // The change handler may have rewritten the text; otherwise the caret is the user's.
        if (shownText() == TextMap(box_.text(), multiLine()).display)
            userSelected();
        else
            refresh();
    }

    void userSelected() {
        if (refreshing_ || userEditing_) return;
        TextMap map(box_.text(), multiLine());
        if (shownText() != map.display) return;  // the text itself is still to be pushed
        auto [start, end] = shownSelection();
        // Selecting just the break in "A\nB", widget positions 1 to 2, gives from 1 and length 2,
        // as the control counts the break as two characters.
        const int from = map.toCharacter(start), length = map.toCharacter(end) - from;
        // One action can raise both the selection and the cursor signal; the second finds nothing
        // new and stops here.
        if (from == box_.selStart() && length == box_.selLength()) return;
        fromUser([&] { box_.setSelection(from, length); });
    }

    int keyPress(int code) override { return box_.keyPress(code); }

    ui::TextBox& box_;
    QLineEdit* line_ = nullptr;
    QPlainTextEdit* plain_ = nullptr;
    bool userEditing_ = false;
};

class CheckBoxBinder : public Binder {
public:
    CheckBoxBinder(ui::CheckBox& box, QCheckBox* widget)
        : Binder(box, widget), box_(box), view_(widget) {
        // clicked is raised by the user but not by setChecked. The box has already switched itself
        // by then, so the refresh puts it back if the control settled on another value.
        connect(widget, &QCheckBox::clicked, this, [this](bool checked) {
            fromUser([&] { box_.setValue(checked ? 1 : 0); });
            refresh();
        });
    }

private:
    void refreshWidget() override {
        view_->setText(toQString(box_.caption()));
        if (view_->isChecked() != box_.checked()) view_->setChecked(box_.checked());
    }

    ui::CheckBox& box_;
    QCheckBox* view_;
};

// The control keeps its group exclusive, so the widget's own exclusivity is off: it would
// otherwise clear a button behind the control's back.
class OptionBinder : public Binder {
public:
    OptionBinder(ui::OptionButton& option, QRadioButton* widget)
        : Binder(option, widget), option_(option), view_(widget) {
        widget->setAutoExclusive(false);
        connect(widget, &QRadioButton::clicked, this, [this] {
            fromUser([this] { option_.click(); });
            refresh();  // a click on a selected button leaves it selected
        });
    }

private:
    void refreshWidget() override {
        view_->setText(toQString(option_.caption()));
        if (view_->isChecked() != option_.value()) view_->setChecked(option_.value());
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Handled on the side: the base filter still sees the event, and the button goes on to
        // treat the double click in its usual way.
        if (watched == view_ && event->type() == QEvent::MouseButtonDblClick)
            fromUser([this] { option_.dblClick(); });
        return Binder::eventFilter(watched, event);
    }

    ui::OptionButton& option_;
    QRadioButton* view_;
};

class ComboBinder : public Binder {
public:
    ComboBinder(ui::ComboBox& combo, QComboBox* widget)
        : Binder(combo, widget), combo_(combo), view_(widget) {
        widget->setEditable(true);
        widget->setInsertPolicy(QComboBox::NoInsert);
        widget->setCompleter(nullptr);  // a completion would type text the user did not type
        // activated is raised when the user picks an item, even the current one again, and not
        // when the program changes the index.
        connect(widget, &QComboBox::activated, this, [this](int index) {
            fromUser([&] { combo_.chooseItem(index); });
            refresh();
        });
        connect(widget->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
            fromUser([&] { combo_.setText(fromQString(text)); });
        });
        connect(widget->view()->verticalScrollBar(), &QScrollBar::valueChanged, this,
                [this] { fromUser([this] { combo_.scroll(); }); });
    }

private:
    void refreshWidget() override {
        QStringList items;
        for (const auto& item : combo_.items()) items << toQString(item);
        QStringList shown;
        for (int i = 0; i < view_->count(); ++i) shown << view_->itemText(i);
        // Refilled only when the items differ, since clearing the list also loses the current item
        // and its scroll position.
        if (items != shown) {
            view_->clear();
            view_->addItems(items);
        }
        // Comes after the items, because clearing and filling them changes the text in the edit
        // field.
        const QString text = toQString(combo_.text());
        if (view_->currentText() != text) view_->setEditText(text);
    }

    int keyPress(int code) override { return combo_.keyPress(code); }

    ui::ComboBox& combo_;
    QComboBox* view_;
};

// Selection and current line are two things here: each line's selected state is compared with the
// control's on its own, while shownIndex_ remembers the control's current line as last shown. A
// line reached by key is reported through keyedToLine, a mouse click through itemClicked.
class ListBinder : public Binder {
public:
    ListBinder(ui::ListBox& list, QListWidget* widget)
        : Binder(list, widget), list_(list), view_(widget) {
        connect(widget, &QListWidget::itemSelectionChanged, this, [this] { userSelected(); });
        connect(widget, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
            // The row is taken before the handler runs, since the handler may refill the list and
            // so delete the item.
            const int row = view_->row(item);
            fromUser([&] { list_.click(row); });
        });
        connect(widget, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
            const int row = view_->row(item);
            fromUser([&] { list_.dblClick(row); });
        });
        connect(widget, &QListWidget::currentRowChanged, this, [this] { keyedToLine(); });
    }

private:
    void refreshWidget() override {
        QStringList items;
        for (const auto& item : list_.items()) items << toQString(item);
        bool same = view_->count() == items.size();
        for (int i = 0; same && i < view_->count(); ++i) same = view_->item(i)->text() == items[i];
        if (!same) {
            view_->clear();
            view_->addItems(items);
        }
        // Only lines that differ are touched, after any refill, because new items start
        // unselected.
        for (int i = 0; i < list_.count(); ++i)
            if (view_->item(i)->isSelected() != list_.selected(i))
                view_->item(i)->setSelected(list_.selected(i));
        // The current line follows the control's when that changes; a line the user has just
        // moved to is not taken back before it is chosen.
        if (!same || list_.listIndex() != shownIndex_) {
            shownIndex_ = list_.listIndex();
            if (view_->currentRow() != shownIndex_) {
                QModelIndex current = view_->model()->index(shownIndex_, 0);
                // NoUpdate moves the current line without disturbing the selection just written.
                // An index of -1 makes an invalid model index, which leaves no line current.
                view_->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
            }
        }
    }

    void userSelected() {
        // Both counts are asked again at each step, since a handler may shorten the list during
        // the loop.
        for (int i = 0; i < list_.count() && i < view_->count(); ++i) {
            const bool selected = view_->item(i)->isSelected();
            if (selected != list_.selected(i)) fromUser([&] { list_.setSelected(i, selected); });
        }
        keyedToLine();
    }

    // A line reached with the keys is chosen as a click chooses it; a mouse press moves to the
    // line too, and its own click follows.
    void keyedToLine() {
        if (refreshing_ || QApplication::mouseButtons() != Qt::NoButton) return;
        const int row = view_->currentRow();
        // A line that is already the control's current one is not clicked again, so the selection
        // and the current-row signals of one key press need not both lead to a click.
        if (row >= 0 && row != list_.listIndex()) fromUser([&] { list_.click(row); });
    }

    ui::ListBox& list_;
    QListWidget* view_;
    int shownIndex_ = -1;
};

class ScrollBinder : public Binder {
public:
    ScrollBinder(ui::ScrollBar& bar, QScrollBar* widget)
        : Binder(bar, widget), bar_(bar), view_(widget) {
        widget->setOrientation(Qt::Horizontal);
        // A meter or a slider takes the focus, so that its arrow keys move it.
        widget->setFocusPolicy(Qt::StrongFocus);
        // Qt's scroll bars invert their keys so that Down scrolls a page down; on a meter or a
        // slider of the options Right and Page Up must raise the value.
        widget->setInvertedControls(false);
        connect(widget, &QScrollBar::valueChanged, this, [this](int value) {
            // Checked here as well as in fromUser, because the refresh at the end would otherwise
            // run inside the refresh that moved the bar.
            if (refreshing_) return;
            // Dragging the thumb scrolls; arrows, page clicks and keys change the value.
            if (view_->isSliderDown())
                fromUser([&] { bar_.scrollTo(value); });
            else
                fromUser([&] { bar_.setValue(value); });
            refresh();  // the control may have kept its value within its range
        });
    }

private:
    void refreshWidget() override {
        // The range goes before the value, as Qt holds a value within the range in force: with 0
        // to 10 still set, a value of 50 would become 10. A maximum below the minimum leaves a
        // single value: 10 and 5 give the range 10 to 10.
        if (view_->minimum() != bar_.min() || view_->maximum() != bar_.max())
            view_->setRange(bar_.min(), std::max(bar_.min(), bar_.max()));
        view_->setSingleStep(bar_.smallChange());
        view_->setPageStep(bar_.largeChange());
        if (view_->value() != bar_.value()) view_->setValue(bar_.value());
    }

    ui::ScrollBar& bar_;
    QScrollBar* view_;
};

class FrameBinder : public Binder {
public:
    FrameBinder(ui::Frame& frame, QGroupBox* widget)
        : Binder(frame, widget), frame_(frame), view_(widget) {}

private:
    void refreshWidget() override { view_->setTitle(toQString(frame_.caption())); }

    ui::Frame& frame_;
    QGroupBox* view_;
};

class ButtonBinder : public Binder {
public:
    ButtonBinder(ui::Button& button, QPushButton* widget)
        : Binder(button, widget), button_(button), view_(widget) {
        // Enter in a text box must not click some button of its own accord.
        widget->setAutoDefault(false);
        widget->setDefault(false);
        connect(widget, &QPushButton::clicked, this,
                [this] { fromUser([this] { button_.click(); }); });
    }

private:
    void refreshWidget() override { view_->setText(toQString(button_.caption())); }
    // Enter on a focused button presses it, as the space bar does, unless its own key rule
    // refuses the key.
    int keyPress(int code) override {
        const int result = button_.keyPress(code);
        if (result != ui::keyEnter) return result;
        // The click runs inside the event filter's guard, and the 0 then keeps Enter from the
        // widget. The space bar passes through, and Qt raises clicked for it.
        button_.click();
        return 0;
    }

    ui::Button& button_;
    QPushButton* view_;
};

// Shows a picture file in a label, scaled to fit with its proportions kept. It is scaled to the
// size the label has at loading, which is why refresh applies the geometry before the contents.
class ImageBinder : public Binder {
public:
    ImageBinder(ui::Image& image, QLabel* widget)
        : Binder(image, widget), image_(image), view_(widget) {
        widget->setAlignment(Qt::AlignCenter);
    }

private:
    // A missing or unreadable file leaves the element empty.
    void refreshWidget() override {
        if (image_.picture() == loaded_) return;
        // Noted before loading, so a file that cannot be read is not tried again at every refresh;
        // it is loaded anew when the name changes.
        loaded_ = image_.picture();
        QPixmap picture(toQString(loaded_));
        if (picture.isNull()) {
            view_->clear();
            return;
        }
        view_->setPixmap(
            picture.scaled(view_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }

    ui::Image& image_;
    QLabel* view_;
    std::string loaded_;
};

class ChartBinder : public Binder {
public:
    ChartBinder(ui::Chart& chart, ChartBar* widget)
        : Binder(chart, widget), chart_(chart), view_(widget) {}

private:
    void refreshWidget() override { view_->setValues(chart_.passed(), chart_.left()); }

    ui::Chart& chart_;
    ChartBar* view_;
};

class TabBinder : public Binder {
public:
    TabBinder(ui::TabControl& tabs, QTabWidget* widget)
        : Binder(tabs, widget), tabs_(tabs), view_(widget) {
        connect(widget, &QTabWidget::currentChanged, this, [this](int index) {
            fromUser([&] { tabs_.choose(index); });
            // A pick the control refused (a wait of the run has frozen its events) leaves the
            // page the control shows; the widget goes back to it once its own switch is over.
            if (!refreshing_ && index != tabs_.tab())
                QTimer::singleShot(0, this, [this] { refresh(); });
        });
    }

private:
    void refreshWidget() override {
        const auto& captions = tabs_.captions();
        // Stops at the shorter of the two: pages without a caption keep the title they have, and
        // captions without a page are left out.
        for (int i = 0; i < view_->count() && i < static_cast<int>(captions.size()); ++i)
            view_->setTabText(i, toQString(captions[i]));
        if (view_->currentIndex() != tabs_.tab()) view_->setCurrentIndex(tabs_.tab());
    }

    ui::TabControl& tabs_;
    QTabWidget* view_;
};

// Makes binder B if the widget is of class W, and otherwise returns false so that the caller can
// try another class. The cast to C is unchecked: the caller must have chosen C by the control's
// kind. The widget owns the new binder.
template <class B, class C, class W>
bool attach(ui::Control& control, QWidget* widget) {
    auto* typed = qobject_cast<W*>(widget);
    if (!typed) return false;
    (new B(static_cast<C&>(control), typed))->refresh();
    return true;
}

QWidget* widgetNamed(QWidget* root, const std::string& name) {
    const QString objectName = toQString(name);
    // findChild looks only below the root, so the root itself is compared first.
    if (root->objectName() == objectName) return root;
    return root->findChild<QWidget*>(objectName);
}

}  // namespace

// Drives a ui timer with a QTimer owned by the parent. The timer is held by reference and must
// outlive that clock.
QTimer* bindTimer(ui::Timer& timer, QObject* parent) {
    auto* clock = new QTimer(parent);
    clock->setTimerType(Qt::PreciseTimer);
    clock->setObjectName(toQString(timer.name()));
    // Brings the clock in line with the timer's state. A running clock whose interval is unchanged
    // is left alone, since starting it again would begin the current wait anew. An interval of 0
    // or less stops it; Qt would fire a zero interval at every turn of the event loop.
    auto sync = [&timer, guard = QPointer<QTimer>(clock)] {
        if (!guard) return;
        if (!timer.enabled() || timer.interval() <= 0)
            guard->stop();
        else if (!guard->isActive())
            guard->start(timer.interval());
        else if (guard->interval() != timer.interval())
            guard->setInterval(timer.interval());
    };
    timer.setObserver(sync);
    QObject::connect(clock, &QTimer::timeout, clock,
                     [&timer] { runGuarded([&] { timer.fire(); }); });
    // The observer reports later changes only; a timer already enabled is started here.
    sync();
    return clock;
}

// Connects one control and returns false when the root holds nothing fitting to show it. Timers
// and lines are dealt with first, as neither has a widget of its own name.
bool bindControl(ui::Control& control, QWidget* root) {
    using ui::Kind;
    if (control.kind() == Kind::Timer) {
        bindTimer(static_cast<ui::Timer&>(control), root);
        return true;
    }
    if (control.kind() == Kind::Line) {
        // The first canvas that draws the line is the one it repaints, so the canvases have to
        // exist before the lines are bound.
        for (LineCanvas* canvas : root->findChildren<LineCanvas*>()) {
            if (!canvas->draws(control)) continue;
            control.setObserver([guard = QPointer<LineCanvas>(canvas)] {
                if (guard) guard->update();
            });
            canvas->update();
            return true;
        }
        return false;
    }
    QWidget* widget = widgetNamed(root, control.name());
    if (!widget) return false;
    switch (control.kind()) {
    case Kind::Label: return attach<LabelBinder, ui::Label, QLabel>(control, widget);
    case Kind::TextBox:
        // The widget's class decides whether the box has one line or several; the second attempt
        // is made only if the first finds another class.
        return attach<TextBoxBinder, ui::TextBox, QLineEdit>(control, widget) ||
               attach<TextBoxBinder, ui::TextBox, QPlainTextEdit>(control, widget);
    case Kind::CheckBox: return attach<CheckBoxBinder, ui::CheckBox, QCheckBox>(control, widget);
    case Kind::OptionButton:
        return attach<OptionBinder, ui::OptionButton, QRadioButton>(control, widget);
    case Kind::ComboBox: return attach<ComboBinder, ui::ComboBox, QComboBox>(control, widget);
    case Kind::ListBox: return attach<ListBinder, ui::ListBox, QListWidget>(control, widget);
    case Kind::ScrollBar: return attach<ScrollBinder, ui::ScrollBar, QScrollBar>(control, widget);
    case Kind::Frame: return attach<FrameBinder, ui::Frame, QGroupBox>(control, widget);
    case Kind::Button: return attach<ButtonBinder, ui::Button, QPushButton>(control, widget);
    case Kind::Image: return attach<ImageBinder, ui::Image, QLabel>(control, widget);
    case Kind::Chart: return attach<ChartBinder, ui::Chart, ChartBar>(control, widget);
    case Kind::TabControl: return attach<TabBinder, ui::TabControl, QTabWidget>(control, widget);
    // Both have returned above. Without a default branch the compiler can point out a kind that
    // has no case.
    case Kind::Timer:
    case Kind::Line: break;
    }
    return false;
}

// Lies over the whole parent, which must not be null, and paints the form's lines whose names
// start with one of the prefixes.
LineCanvas::LineCanvas(ui::Form& form, std::vector<std::string> prefixes, QWidget* parent)
    : QWidget(parent), form_(form), prefixes_(std::move(prefixes)) {
    // The canvas covers the widgets beneath it, so clicks have to pass through to them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    parent->installEventFilter(this);
    setGeometry(parent->rect());
    raise();
}

// Binding and painting both ask this, so a changed line repaints a canvas that really draws it.
bool LineCanvas::draws(const ui::Control& line) const {
    if (line.kind() != ui::Kind::Line) return false;
    return std::any_of(prefixes_.begin(), prefixes_.end(),
                       [&](const std::string& prefix) { return line.name().starts_with(prefix); });
}

bool LineCanvas::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // False lets the parent handle its resize as usual.
    return false;
}

void LineCanvas::paintEvent(QPaintEvent*) {
    std::vector<const ui::Line*> lines;
    for (const ui::Control* control : form_.controls())
        if (control->visible() && draws(*control))
            lines.push_back(static_cast<const ui::Line*>(control));
    // Higher lines are painted last and so lie on top; the stable sort keeps lines of equal height
    // in the form's order.
    std::stable_sort(lines.begin(), lines.end(), [](const ui::Line* a, const ui::Line* b) {
        return a->zOrder() < b->zOrder();
    });
    const QPoint origin = twipsOrigin(parentWidget());
    QPainter painter(this);
    for (const ui::Line* line : lines) {
        const int rgb = line->color();
        // Red is in the high byte: 0xFF8000 gives 255, 128, 0.
        painter.setPen(QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
        painter.drawLine(
            twipsToPixels(line->x1() - origin.x()), twipsToPixels(line->y1() - origin.y()),
            twipsToPixels(line->x2() - origin.x()), twipsToPixels(line->y2() - origin.y()));
    }
}

ChartBar::ChartBar(QWidget* parent) : QWidget(parent) {
    setToolTip(QStringLiteral("Time Passed / Time Left"));
}

void ChartBar::setValues(double passed, double left) {
    if (passed == passed_ && left == left_) return;
    passed_ = passed;
    left_ = left;
    update();
}

void ChartBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // drawRect paints its right and bottom edges one pixel beyond the rectangle's size, so a pixel
    // is taken off to keep them inside the widget.
    const QRect area = rect().adjusted(0, 0, -1, -1);
    painter.fillRect(area, QColor(225, 225, 225));
    const double total = passed_ + left_;
    // With both values 0 only the empty bar is drawn, and nothing is divided by 0. With 30 passed
    // and 90 left, a bar 200 pixels wide is filled for 50. The clamp holds the bar within its
    // frame if one value is negative.
    if (total > 0) {
        const int done = qRound(area.width() * std::clamp(passed_ / total, 0.0, 1.0));
        painter.fillRect(QRect(area.left(), area.top(), done, area.height()), QColor(30, 60, 170));
    }
    painter.setPen(QColor(120, 120, 120));
    painter.drawRect(area);
}

// A frame around whichever widget of the window has the focus. It takes neither mouse nor focus,
// so it never becomes its own target. The signal comes from the whole application, so follow also
// hears of other windows.
FocusMark::FocusMark(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("focusMark"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { follow(now); });
}

void FocusMark::follow(QWidget* focus) {
    // The old chain is released first, or its widgets would go on moving the frame. The guarded
    // pointers skip those deleted in the meantime.
    for (const QPointer<QWidget>& widget : watched_)
        if (widget) widget->removeEventFilter(this);
    watched_.clear();
    // The text of a combo box takes its focus; the frame goes round the whole box.
    if (focus && qobject_cast<QComboBox*>(focus->parentWidget()) &&
        focus->parentWidget()->focusProxy() == focus)
        focus = focus->parentWidget();
    // No target for a focus in another window or on the window itself; place then hides the frame.
    target_ = focus && focus != parentWidget() && focus->window() == window() ? focus : nullptr;
    // The frame moves with the widget and with every container around it.
    for (QWidget* widget = target_; widget && widget != parentWidget();
         widget = widget->parentWidget()) {
        widget->installEventFilter(this);
        watched_.emplace_back(widget);
    }
    place();
}

void FocusMark::place() {
    // isVisible is also false when a container around the widget is hidden, such as a tab page not
    // in front.
    if (!target_ || !target_->isVisible()) {
        hide();
        return;
    }
    const QRect frame(target_->mapTo(parentWidget(), QPoint()), target_->size());
    // With a width of 2 the frame reaches 3 pixels out on each side, which leaves a gap of one: a
    // widget of 80 by 20 at (10, 10) gets a frame of 86 by 26 at (7, 7).
    setGeometry(frame.adjusted(-width - 1, -width - 1, width + 1, width + 1));
    raise();
    show();
    update();
}

bool FocusMark::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide: place(); break;
    default: break;
    }
    return false;
}

void FocusMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The active group is named so that the colour stays the same when the window is not the
    // active one.
    QPen pen(palette().color(QPalette::Active, QPalette::Highlight));
    pen.setWidth(width);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    // A pen paints to both sides of its line, so the rectangle is drawn inwards to keep the full
    // stroke within the widget: a width of 3 insets it by 1 at the left and top and by 2 at the
    // right and bottom.
    painter.drawRect(rect().adjusted(width / 2, width / 2, -(width + 1) / 2, -(width + 1) / 2));
}

FormBinder::FormBinder(ui::Form& form, QWidget* root) : QObject(root), form_(form), root_(root) {
    QPointer<FormBinder> self(this);
    form.setObserver([self] {
        if (self) self->refresh();
    });
    form.setControlAddedObserver([self](ui::Control& control) {
        if (self) self->bindLater(&control);
    });
}

// Carries the form's caption, visibility and focus over to the window. While showDeferred_ is set,
// a visible form is not shown from here.
void FormBinder::refresh() {
    root_->setWindowTitle(toQString(form_.caption()));
    if (form_.visible() && !root_->isVisible() && !showDeferred_) {
        root_->show();
    } else if (!form_.visible() && root_->isVisible()) {
        if (auto* dialog = qobject_cast<QDialog*>(root_))
            dialog->done(0);  // ends a modal run
        else
            root_->hide();
    }
    // The focus is moved only on a new request; otherwise any refresh could pull it away from
    // where the user has gone since.
    if (form_.focusRequests() == appliedFocusRequests_) return;
    // Noted before the focus moves, because moving it can notify the form and lead back here,
    // where the same request must not be carried out twice.
    appliedFocusRequests_ = form_.focusRequests();
    applyFocus();
}

void FormBinder::applyFocus() {
    ui::Control* focus = form_.focus();
    if (!focus) return;
    if (QWidget* widget = widgetNamed(root_, focus->name()); widget && !widget->hasFocus())
        widget->setFocus(Qt::OtherFocusReason);
}

// A control announces itself from the constructor of its base, before it is complete, so it is
// bound once the event loop runs again.
void FormBinder::bindLater(ui::Control* control) {
    pending_.push_back(control);
    // The first control of a batch starts the one timer and later ones join it. If the binder is
    // deleted first, the call is dropped.
    if (pending_.size() == 1) QTimer::singleShot(0, this, [this] { bindPending(); });
}

void FormBinder::bindPending() {
    std::vector<ui::Control*> pending;
    // Emptied before binding, so a control announced meanwhile starts a batch and a timer of its
    // own.
    pending.swap(pending_);
    // Sorted by address only so that unique finds duplicates; a control announced twice would
    // otherwise get two binders on one widget.
    std::sort(pending.begin(), pending.end());
    pending.erase(std::unique(pending.begin(), pending.end()), pending.end());
    const auto& controls = form_.controls();
    // A control may have been destroyed while it waited, so its pointer is only compared until the
    // form's list shows that it is still there.
    for (ui::Control* control : pending)
        if (std::find(controls.begin(), controls.end(), control) != controls.end())
            bindControl(*control, root_);
}

// Entry point for a form; the root owns the binder returned. Controls present now are bound here,
// and those added later arrive through the observer set by FormBinder. A root inside another
// window gets no focus frame of its own.
FormBinder* bindForm(ui::Form& form, QWidget* root) {
    if (root->isWindow()) new FocusMark(root);
    auto* binder = new FormBinder(form, root);
    for (ui::Control* control : form.controls()) bindControl(*control, root);
    // Comes last, so that the window appears with its widgets already filled and the focus request
    // finds them bound.
    binder->refresh();
    return binder;
}

}  // namespace orvex::desktop

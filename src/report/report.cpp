/*
 * Draws the study report into a PDF and, when a folder is given, the figures as PNG images too.
 * writeReport gets the plain figures from scenarioFigures, writes the summary through PdfPages,
 * then starts a new page for each scenario and sets its figures two across and three down.
 * drawChart turns one figure into a Qt chart, and renderChart paints that chart into the PDF cell
 * and the image from the same layout. ensureApplication has to run before the first chart is made.
 * The PDF grows under a ".part" name and takes its real name only once it is complete.
 */
#include "report/report.h"

#include <QApplication>
#include <QChart>
#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <QPdfWriter>
#include <QScatterSeries>
#include <QValueAxis>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <stdexcept>

#include "core/version.h"
#include "report/figures.h"
#include "report/study_summary.h"

namespace orvex::report {

namespace fs = std::filesystem;

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// The charts are widgets of a graphics scene, which want an application object; the report
// makes one on the offscreen platform when the process has none, and keeps it for later reports.
void ensureApplication() {
    if (QCoreApplication::instance()) return;
    // The platform is chosen when the QApplication is built, so the variable must be set before
    // that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform's notes (no runtime folder, a painter that could not begin) are not the
    // researcher's business: the report says itself what failed.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    });
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so both are
    // static.
    static int argc = 1;
    static char name[] = "orvex-lab";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
}

const char* const fontFamily = "DejaVu Sans";

QFont textFont(double points, bool bold = false) {
    QFont font(fontFamily);
    font.setPointSizeF(points);
    font.setBold(bold);
    // No shaping: "fi" stays two glyphs, so the PDF's text reads back letter by letter.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// Axis range fitted to the values from `low` to `high` with a little room on each side, never
// below 0 for values that are not; 0..1 without values.
Range fitted(double low, double high, bool whole) {
    if (low > high) return {0, 1};
    // A single value gets a range around it instead of one of zero width: a whole 5 gives 4..6.
    // Values from 2 to 12 get room 0.5, so 1.5..12.5, which widens to 1..13 when whole.
    const double room = low == high ? (whole ? 1 : 0.5) : (high - low) * 0.05;
    Range r{low - room, high + room};
    if (whole) r = {std::floor(r.from), std::ceil(r.to)};
    // A lone whole 0 would give -1..1; this makes it 0..1.
    if (low >= 0) r.from = std::max(r.from, 0.0);
    return r;
}

// Ticks at whole numbers: 1, 2 or 5 times a power of ten apart, at most eight intervals.
void wholeTicks(QValueAxis* axis, const Range& r) {
    axis->setLabelFormat("%d");
    axis->setTickType(QValueAxis::TicksDynamic);
    double step = 1;
    // The factors 2, 2.5 and 2 repeat, so the step runs 1, 2, 5, 10, 20, 50. A span of 45 makes
    // 45, 22.5 and 9 intervals at steps 1, 2 and 5, then 4.5 at step 10, where the loop stops.
    for (int i = 0; (r.to - r.from) / step > 8; ++i) step *= i % 3 == 1 ? 2.5 : 2;
    axis->setTickInterval(step);
    axis->setTickAnchor(0);
}

// Keeps the order Qt Charts needs: axes and series join the chart first, and only then is a series
// attached to its axes. The chart owns both from then on; the chart itself has no owner until
// renderChart puts it in a scene.
QChart* drawChart(const Figure& figure) {
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(4, 4, 4, 4));
    QFont title = textFont(10, true);
    chart->setTitleFont(title);

    // Start values that the first point replaces. Without points the low stays above the high,
    // which fitted() answers with 0..1.
    double xLow = std::numeric_limits<double>::infinity(), xHigh = -xLow;
    double yLow = xLow, yHigh = -xLow;
    std::size_t points = 0;
    for (const Series& s : figure.series)
        for (const auto& [x, y] : s.points) {
            xLow = std::min(xLow, x);
            xHigh = std::max(xHigh, x);
            yLow = std::min(yLow, y);
            yHigh = std::max(yHigh, y);
            ++points;
        }
    chart->setTitle(q(figure.title) + (points ? "" : " (nothing to show)"));
    const Range xRange = figure.x ? *figure.x : fitted(xLow, xHigh, figure.wholeX);
    const Range yRange = figure.y ? *figure.y : fitted(yLow, yHigh, figure.wholeY);

    auto* xAxis = new QValueAxis;
    auto* yAxis = new QValueAxis;
    xAxis->setTitleText(q(figure.xAxis));
    yAxis->setTitleText(q(figure.yAxis));
    for (QValueAxis* axis : {xAxis, yAxis}) {
        axis->setTitleFont(textFont(8.5));
        axis->setLabelsFont(textFont(7.5));
        // Six ticks split a 0..1 axis in steps of 0.2; wholeTicks below switches to a tick
        // interval, and this count no longer matters.
        axis->setTickCount(6);
    }
    xAxis->setRange(xRange.from, xRange.to);
    yAxis->setRange(yRange.from, yRange.to);
    if (figure.wholeX) wholeTicks(xAxis, xRange);
    if (figure.wholeY) wholeTicks(yAxis, yRange);
    chart->addAxis(xAxis, Qt::AlignBottom);
    chart->addAxis(yAxis, Qt::AlignLeft);

    if (!figure.diagonal.empty()) {
        auto* line = new QLineSeries;
        line->setName(q(figure.diagonal));
        line->append(xRange.from, xRange.from);
        line->append(xRange.to, xRange.to);
        QPen pen(Qt::gray);
        pen.setStyle(Qt::DashLine);
        pen.setWidthF(1.2);
        line->setPen(pen);
        chart->addSeries(line);
        line->attachAxis(xAxis);
        line->attachAxis(yAxis);
    }
    for (const Series& s : figure.series) {
        QXYSeries* series = nullptr;
        if (figure.kind == Figure::Kind::Points) {
            auto* scatter = new QScatterSeries;
            scatter->setMarkerSize(5);
            scatter->setBorderColor(Qt::transparent);
            series = scatter;
        } else {
            auto* line = new QLineSeries;
            // Markers where each point is still told apart from its neighbours.
            line->setPointsVisible(s.points.size() <= 60);
            series = line;
        }
        series->setName(q(s.name));
        QList<QPointF> list;
        list.reserve(static_cast<qsizetype>(s.points.size()));
        for (const auto& [x, y] : s.points) list.append(QPointF(x, y));
        series->replace(list);
        chart->addSeries(series);
        series->attachAxis(xAxis);
        series->attachAxis(yAxis);
    }
    // A legend names the participants while there are few enough to tell apart.
    chart->legend()->setVisible(figure.series.size() + (figure.diagonal.empty() ? 0 : 1) > 1 &&
                                figure.series.size() <= 12);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setFont(textFont(7.5));
    return chart;
}

// A chart in a scene of its own, laid out at `size` (logical pixels), drawn into `target` of
// each painter given.
void renderChart(QChart* chart, QSizeF size, const std::vector<std::pair<QPainter*, QRectF>>& to) {
    // The scene lives for this call alone and deletes the chart with it, so the caller must not
    // use the chart afterwards.
    QGraphicsScene scene;
    scene.addItem(chart);  // the scene owns the chart from here
    chart->setPos(0, 0);
    chart->resize(size);
    // The layout that the resize asks for can wait as posted events; running them here settles it
    // before the chart is painted.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    for (const auto& [painter, target] : to)
        scene.render(painter, target, QRectF(QPointF(0, 0), size), Qt::KeepAspectRatio);
}

// A file-name part from a scenario's name: letters, digits, '-' and '_' only, so no name
// leaves the folder or collides with a device name.
std::string fileSafe(const std::string& name) {
    // The bytes are read as unsigned char, since isalnum is undefined for negative values. "Ward
    // 3/b" becomes "Ward_3_b". Two names can end up alike, so writeReport's ordinal in front is
    // what keeps their files apart.
    std::string out;
    for (unsigned char c : name)
        out += (std::isalnum(c) || c == '-' || c == '_') ? static_cast<char>(c) : '_';
    return out.empty() ? "scenario" : out;
}

// A cursor over the pages of the PDF: `y` is where the next text goes, and line() and table() move
// it down and start new pages as needed. Lengths are in pixels at the writer's resolution, so page
// size, margins and resolution must be set before this is constructed. It refers to the writer and
// the painter without owning them, and both must outlive it.
class PdfPages {
public:
    PdfPages(QPdfWriter& writer, QPainter& painter) : writer_(writer), painter_(painter) {
        const QRect paint = writer.pageLayout().paintRectPixels(writer.resolution());
        area_ = QRectF(0, 0, paint.width(), paint.height());
        // Beginning the painter has already opened the first page.
        pages_ = 1;
    }
    const QRectF& area() const { return area_; }
    double y = 0;
    int pages() const { return pages_; }

    void newPage() {
        writer_.newPage();
        ++pages_;
        y = 0;
    }
    // Room for `height` more on this page, or a new page.
    void reserve(double height) {
        // At the top of a page another one gains nothing: a text taller than the page is drawn
        // there rather than leaving a blank page before it.
        if (y > 0 && y + height > area_.height()) newPage();
    }
    void line(const QString& text, const QFont& font, double after = 0.3) {
        painter_.setFont(font);
        // Measured for the writer, not the screen, so that heights match what is drawn at its
        // resolution.
        QFontMetricsF metrics(font, &writer_);
        const QRectF box(0, y, area_.width(), area_.height());
        const QRectF used = metrics.boundingRect(box, Qt::TextWordWrap, text);
        reserve(used.height());
        // reserve() may have set `y` back to 0, so the box is built anew from it.
        painter_.drawText(QRectF(0, y, area_.width(), used.height() + 1), Qt::TextWordWrap, text);
        y += used.height() + metrics.lineSpacing() * after;
    }
    // Rows of cells; the last column takes the width left and wraps. Columns listed in
    // `right` are aligned right. The header row is repeated at the top of every page.
    void table(const std::vector<std::vector<std::string>>& rows, std::vector<int> right) {
        if (rows.empty()) return;
        const QFont plain = textFont(8.5), bold = textFont(8.5, true);
        QFontMetricsF plainMetrics(plain, &writer_), boldMetrics(bold, &writer_);
        const double gap = plainMetrics.horizontalAdvance("MM");
        // The first row sets the number of columns, and the other rows must have as many cells.
        const std::size_t columns = rows[0].size();
        std::vector<double> widths(columns, 0);
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t c = 0; c + 1 < columns; ++c)
                widths[c] = std::max(
                    widths[c], (r ? plainMetrics : boldMetrics).horizontalAdvance(q(rows[r][c])));
        double used = 0;
        for (std::size_t c = 0; c + 1 < columns; ++c) used += widths[c] + gap;
        // On a page 1000 wide with 700 used, the last column gets 300; with 900 used it gets 250,
        // a quarter of the page.
        widths[columns - 1] = std::max(area_.width() - used, area_.width() / 4);
        // The other columns are as wide as their widest cell, so the last cell alone decides the
        // row's height.
        auto height = [&](const std::vector<std::string>& row, bool header) {
            QFontMetricsF metrics(header ? bold : plain, &writer_);
            return metrics
                .boundingRect(QRectF(0, 0, widths[columns - 1], area_.height()), Qt::TextWordWrap,
                              q(row[columns - 1]))
                .height();
        };
        auto draw = [&](const std::vector<std::string>& row, bool header) {
            const QFont& font = header ? bold : plain;
            const double h = height(row, header);
            painter_.setFont(font);
            double x = 0;
            for (std::size_t c = 0; c < columns; ++c) {
                const bool alignRight =
                    std::find(right.begin(), right.end(), static_cast<int>(c)) != right.end();
                painter_.drawText(QRectF(x, y, widths[c], h + 1),
                                  Qt::TextWordWrap | (alignRight ? Qt::AlignRight : Qt::AlignLeft),
                                  q(row[c]));
                x += widths[c] + gap;
            }
            y += h + plainMetrics.lineSpacing() * 0.15;
        };
        // Room for the header and the first row together, so that the header does not stand alone
        // at the foot of a page.
        reserve(height(rows[0], true) + (rows.size() > 1 ? height(rows[1], false) : 0));
        draw(rows[0], true);
        for (std::size_t r = 1; r < rows.size(); ++r) {
            if (y + height(rows[r], false) > area_.height()) {
                // The header again at the top of the next page.
                newPage();
                draw(rows[0], true);
            }
            draw(rows[r], false);
        }
        y += plainMetrics.lineSpacing() * 0.6;
    }

private:
    QPdfWriter& writer_;
    QPainter& painter_;
    QRectF area_;
    int pages_ = 0;
};

// An empty filter list admits everything, so it is printed as the text passed in `all`.
std::string listText(const std::vector<std::string>& names, const char* all) {
    if (names.empty()) return all;
    std::string text;
    for (const auto& n : names) text += (text.empty() ? "" : ", ") + n;
    return text;
}

// Takes one score from each group, its last, so a group with many trials weighs no more than one
// with few. Last scores 10, 20 and 60 give "mean 30, from 10 to 60". A setting without groups
// gives an empty text, which also avoids dividing by zero.
std::string finalScores(const std::vector<SummaryGroup>& groups, const std::string& setting) {
    double sum = 0, low = std::numeric_limits<double>::infinity(), high = -low;
    int n = 0;
    for (const SummaryGroup& g : groups) {
        if (g.setting != setting) continue;
        const double v = std::strtod(g.lastScore.c_str(), nullptr);
        sum += v;
        low = std::min(low, v);
        high = std::max(high, v);
        ++n;
    }
    if (!n) return "";
    char text[96];
    std::snprintf(text, sizeof text, "mean %.0f, from %.0f to %.0f", sum / n, low, high);
    return text;
}

void firstPage(PdfPages& pages, const StudyRecord& record, const ReportRequest& request) {
    pages.line("Orvex study report", textFont(18, true), 0.6);
    pages.line(q("Study: " + request.source), textFont(10));
    pages.line("Made " + QDateTime::currentDateTime().toString(Qt::ISODate) + " by orvex-lab " +
                   q(std::string(programVersion())),
               textFont(10));
    pages.line(q("Participants: " + listText(request.filter.subjects, "all")), textFont(10));
    pages.line(q("Scenarios: " + listText(request.filter.settings, "all")), textFont(10), 1.2);

    const auto groups = summarize(record.trials);
    if (groups.empty()) {
        pages.line("No trials are recorded.", textFont(10));
        return;
    }
    pages.line("Per scenario", textFont(12, true), 0.4);
    std::vector<std::vector<std::string>> totals{
        {"Scenario", "Participants", "Trials", "Last scores", "Endings"}};
    for (const ScenarioTotals& t : scenarioTotals(groups))
        totals.push_back({t.setting, std::to_string(t.participants), std::to_string(t.trials),
                          finalScores(groups, t.setting), endingsText(t.endings)});
    pages.table(totals, {1, 2});
    pages.line("Per participant and scenario (the score the first and the last trial hold)",
               textFont(12, true), 0.4);
    pages.table(summaryTable(groups), {2});
}

// An empty file with the rights it keeps, made before anything is written into it.
void createWithRights(const fs::path& file, fs::perms rights) {
    { std::ofstream create(file, std::ios::binary | std::ios::trunc); }
    // A failed open is not checked at the stream: setting rights on a file that is not there fills
    // `error`, and that throws below.
    std::error_code error;
    fs::permissions(file, rights, error);
    if (error || !fs::exists(file)) throw std::runtime_error("Cannot write " + file.string() + ".");
}

}  // namespace

ReportOutcome writeReport(const StudyRecord& record, const ReportRequest& request) {
    ensureApplication();
    QApplication::setFont(textFont(9));
    ReportOutcome outcome;
    const auto scenarios = scenarioFigures(record);

    using fs::perms;
    const perms fileRights = request.groupMayRead
                                 ? perms::owner_read | perms::owner_write | perms::group_read
                                 : perms::owner_read | perms::owner_write;
    const perms folderRights = request.groupMayRead
                                   ? perms::owner_all | perms::group_read | perms::group_exec
                                   : perms::owner_all;
    // Only a folder made here gets its rights set; one that is already there keeps its own.
    if (!request.pngFolder.empty() && !fs::is_directory(request.pngFolder)) {
        std::error_code error;
        fs::create_directories(request.pngFolder, error);
        if (!error) fs::permissions(request.pngFolder, folderRights, error);
        if (error || !fs::is_directory(request.pngFolder))
            throw std::runtime_error("Cannot make the folder " + request.pngFolder.string() + ".");
    }
    // Appending keeps the folder and the full name: "study.pdf" becomes "study.pdf.part" beside
    // it, so the final rename stays in one folder.
    fs::path part = request.pdf;
    part += ".part";
    try {
        createWithRights(part, fileRights);
        QPdfWriter writer(q(part.string()));
        // Page size, margins and resolution come before the painter begins and before PdfPages
        // measures the page.
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        writer.setResolution(300);
        writer.setTitle("Orvex study report");
        writer.setCreator(q("orvex-lab " + std::string(programVersion())));
        QPainter painter;
        if (!painter.begin(&writer))
            throw std::runtime_error("Cannot write " + request.pdf.string() + ".");
        PdfPages pages(writer, painter);
        firstPage(pages, record, request);

        int ordinal = 0;
        for (const ScenarioFigures& s : scenarios) {
            ++ordinal;
            pages.newPage();
            pages.line(q("Scenario " + s.setting + ": " + std::to_string(s.participants) +
                         (s.participants == 1 ? " participant, " : " participants, ") +
                         std::to_string(s.trials) + (s.trials == 1 ? " trial" : " trials")),
                       textFont(13, true), 0.5);
            // Two columns, three rows of figures a page.
            const QRectF area = pages.area();
            const double top = pages.y;
            const double cellWidth = area.width() / 2;
            const double cellHeight = (area.height() - top) / 3;
            // The chart is laid out 520 wide in the cell's proportions and then scaled into the
            // cell, so its text sizes relate to that width and not to the PDF's resolution.
            const QSizeF logical(520, 520 * cellHeight / cellWidth);
            for (std::size_t i = 0; i < s.figures.size(); ++i) {
                const std::size_t slot = i % 6;
                if (i && slot == 0) pages.newPage();
                // `slot == i` holds for the first six figures, which start below the heading; a
                // further page has no heading and starts at 0. Index 5 lands in the right column
                // of the third row, and index 6 would open a new page at slot 0.
                const double y0 = slot == i ? top : 0;
                const QRectF cell(cellWidth * (slot % 2), y0 + cellHeight * (slot / 2), cellWidth,
                                  cellHeight);
                std::vector<std::pair<QPainter*, QRectF>> targets{
                    {&painter, cell.adjusted(6, 6, -6, -6)}};
                QImage image;
                QPainter imagePainter;
                if (!request.pngFolder.empty()) {
                    image = QImage((logical * 2).toSize(), QImage::Format_RGB32);
                    image.fill(Qt::white);
                    imagePainter.begin(&image);
                    imagePainter.setRenderHint(QPainter::Antialiasing);
                    targets.emplace_back(&imagePainter, QRectF(QPointF(0, 0), logical * 2));
                }
                renderChart(drawChart(s.figures[i]), logical, targets);
                if (!request.pngFolder.empty()) {
                    // Painting has to be over before the image is saved.
                    imagePainter.end();
                    char prefix[16];
                    std::snprintf(prefix, sizeof prefix, "%02d-", ordinal);
                    const fs::path file = request.pngFolder / (prefix + fileSafe(s.setting) + "-" +
                                                               s.figures[i].key + ".png");
                    createWithRights(file, fileRights);
                    if (!image.save(q(file.string()), "PNG"))
                        throw std::runtime_error("Cannot write " + file.string() + ".");
                    outcome.images.push_back(file);
                }
            }
        }
        outcome.pages = pages.pages();
        // Ending the painter writes the last of the PDF, so a failure can still show here and must
        // stop the rename.
        if (!painter.end()) throw std::runtime_error("Cannot write " + request.pdf.string() + ".");
    } catch (...) {
        // A failure to remove the unfinished file is ignored, so that the exception that led here
        // is the one passed on.
        std::error_code ignored;
        fs::remove(part, ignored);
        throw;
    }
    std::error_code error;
    // The writer went out of scope with the try block, so it no longer holds the file. An earlier
    // report under this name stays as it was until this rename replaces it.
    fs::rename(part, request.pdf, error);
    if (error) {
        fs::remove(part, error);
        throw std::runtime_error("Cannot write " + request.pdf.string() + ".");
    }
    return outcome;
}

}  // namespace orvex::report

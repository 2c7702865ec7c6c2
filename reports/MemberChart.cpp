/*
 * Lays out and paints the member report's bar chart. LayoutChart depends only on the bars and a
 * size and works out the font, label orientation, plot rectangle, axis top and step, and each
 * bar's rectangles. MemberChart keeps just the title and the bars and recomputes the layout on
 * every paint, so a resize needs no extra state. setBars also updates the geometry because both
 * size hints grow with the bar count.
 */
#include "MemberChart.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>
#include <iterator>

namespace {

// Left room for the axis numbers, right margin, and height of the title band.
constexpr double kLeft = 48, kRight = 14, kTitle = 30;
constexpr double kNarrowSlot = 22;   // pixels per category past 30

QFont chartFont(int pixels, bool bold = false)
{
    QFont f;
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

QColor barColour(int i)
{
    // Distinct neighbours, repeated past the end.
    static const QColor colours[] = {QColor(255, 0, 0),     QColor(0, 160, 0),     QColor(255, 200, 0),
                                     QColor(0, 0, 255),     QColor(255, 128, 0),   QColor(128, 0, 128),
                                     QColor(0, 160, 160),   QColor(160, 82, 45),   QColor(255, 0, 255),
                                     QColor(128, 128, 0),   QColor(0, 0, 128),     QColor(100, 100, 100),
                                     QColor(0, 200, 100),   QColor(200, 0, 80),    QColor(70, 130, 180)};
    // Colours repeat every 15 bars, so bar 16 takes the same colour as bar 1.
    return colours[i % int(std::size(colours))];
}

// A round axis step that leaves at most eight grid lines.
int niceStep(int top)
{
    // Tries 1, 2, 5, 10, 20, 50 and so on, returning the first step with top at most eight steps;
    // top 50 fails 1, 2 and 5 (8, 16, 40) and gets 10.
    for (int magnitude = 1;; magnitude *= 10)
        for (int m : {1, 2, 5})
            if (top <= 8 * m * magnitude)
                return m * magnitude;
}

} // namespace

int ChartMinimumWidth(int categories)
{
    // Up to 30 categories need only 320 pixels; 31 need 48 + 14 + 31 × 22 = 744.
    if (categories <= kChartRoomyCategories)
        return 320;
    return int(std::ceil(kLeft + kRight + categories * kNarrowSlot));
}

ChartLayout LayoutChart(const QList<MemberCount> &bars, const QSizeF &size)
{
    ChartLayout l;
    const int n = int(bars.size());
    l.fontPixels = n > kChartRoomyCategories ? 10 : 12;
    const QFontMetricsF fm(chartFont(l.fontPixels));
    const double lineHeight = fm.height();
    double widest = 0;
    for (const MemberCount &b : bars)
        widest = qMax(widest, fm.horizontalAdvance(b.label));
    // Labels wider than their place stand upright rather than run into each other.
    const double slotWidth = (size.width() - kLeft - kRight) / qMax(1, n);
    // Upright labels come past 30 categories, or when the widest label leaves less than 4 pixels
    // of its slot free.
    l.uprightLabels = n > kChartRoomyCategories || widest > slotWidth - 4;
    // An upright label's length becomes its height, so the area under the axis is as tall as the
    // widest label plus 10.
    const double labelArea = l.uprightLabels ? widest + 10 : lineHeight + 10;
    // Room above the plot for the value of a bar that reaches its top.
    const double top = kTitle + lineHeight + 4;
    // Width and height are kept at least one pixel, so a very small widget still gets a positive
    // plot.
    l.plot = QRectF(kLeft, top, qMax(1.0, size.width() - kLeft - kRight),
                    qMax(1.0, size.height() - top - labelArea));

    int highest = 0;
    for (const MemberCount &b : bars)
        highest = qMax(highest, b.count);
    // The axis gets a tenth of headroom plus one: highest 45 gives 50, step 10 and top 50; no bars
    // or all zero give step 1 and top 1.
    l.step = niceStep(qMax(1, highest + highest / 10 + 1));
    l.top = qMax(l.step, int(std::ceil(double(highest + highest / 10 + 1) / l.step)) * l.step);

    // With no bars only the axes and the title are drawn.
    if (n == 0)
        return l;
    const double slot = l.plot.width() / n;
    // A bar fills 60 % of its slot but never more than 60 pixels.
    const double barWidth = qMin(60.0, slot * 0.6);
    for (int i = 0; i < n; ++i) {
        ChartBar b;
        b.label = bars[i].label;
        b.value = bars[i].count;
        b.valueText = QString::number(bars[i].count);
        b.colour = barColour(i);
        const double centre = l.plot.left() + slot * (i + 0.5);
        // A negative count is drawn with zero height while its text still shows the number.
        const double height = l.plot.height() * qMax(0, b.value) / l.top;
        b.bar = QRectF(centre - barWidth / 2, l.plot.bottom() - height, barWidth, height);
        b.valueRect = QRectF(centre - slot / 2, b.bar.top() - lineHeight - 2, slot, lineHeight + 2);
        if (l.uprightLabels)
            b.labelRect = QRectF(centre - lineHeight / 2, l.plot.bottom() + 4, lineHeight, labelArea - 6);
        else
            b.labelRect = QRectF(centre - slot / 2, l.plot.bottom() + 4, slot, lineHeight + 2);
        l.bars << b;
    }
    return l;
}

MemberChart::MemberChart(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(195, 218, 232));
    setPalette(p);
}

void MemberChart::setTitle(const QString &title)
{
    m_title = title;
    update();
}

void MemberChart::setBars(const QList<MemberCount> &bars)
{
    m_bars = bars;
    // The size hints depend on the bar count, so the layout holding the chart must ask again.
    updateGeometry();
    update();
}

QSize MemberChart::sizeHint() const
{
    // The preferred size is at least 600 by 360, wider when many categories need more.
    return {qMax(600, ChartMinimumWidth(int(m_bars.size()))), 360};
}

QSize MemberChart::minimumSizeHint() const
{
    return {ChartMinimumWidth(int(m_bars.size())), 200};
}

void MemberChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    const ChartLayout l = currentLayout();

    p.setFont(chartFont(15, true));
    p.setPen(Qt::black);
    p.drawText(QRectF(0, 4, width(), kTitle - 4), Qt::AlignCenter, m_title);

    p.setFont(chartFont(l.fontPixels));
    const QFontMetricsF fm(p.font());
    // Value axis with its grid lines.
    for (int v = 0; v <= l.top; v += l.step) {
        // Grid lines go from the bottom of the plot up in steps of l.step, the value top reaching
        // the plot's top edge.
        const double y = l.plot.bottom() - l.plot.height() * v / l.top;
        p.setPen(QColor(150, 170, 185));
        p.drawLine(QPointF(l.plot.left(), y), QPointF(l.plot.right(), y));
        p.setPen(Qt::black);
        p.drawText(QRectF(0, y - fm.height() / 2, kLeft - 6, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(v));
    }
    p.drawLine(l.plot.bottomLeft(), l.plot.bottomRight());
    p.drawLine(l.plot.bottomLeft(), l.plot.topLeft());

    for (const ChartBar &b : l.bars) {
        // A zero-height bar is not drawn, so a zero count leaves no outline on the axis.
        if (b.bar.height() > 0) {
            p.setPen(Qt::black);
            p.setBrush(b.colour);
            p.drawRect(b.bar);
        }
        p.setBrush(Qt::NoBrush);
        p.setPen(Qt::black);
        p.drawText(b.valueRect, Qt::AlignHCenter | Qt::AlignBottom, b.valueText);
        if (l.uprightLabels) {
            // Read from the bottom up, ending just under the axis.
            p.save();
            // After moving to the label's top centre and turning by -90 degrees, negative x runs
            // down the screen, so the rectangle from -height to 0 lies under the axis and right
            // alignment ends the text at the origin.
            p.translate(b.labelRect.center().x(), b.labelRect.top());
            p.rotate(-90);
            p.drawText(QRectF(-b.labelRect.height(), -b.labelRect.width() / 2, b.labelRect.height(), b.labelRect.width()),
                       Qt::AlignRight | Qt::AlignVCenter, b.label);
            p.restore();
        } else {
            p.drawText(b.labelRect, Qt::AlignHCenter | Qt::AlignTop, b.label);
        }
    }
}

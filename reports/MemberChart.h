#pragma once
// The bar chart of the member report: one bar per category, centred on its label, each
// in its own colour and labelled with its value. Past 30 categories the labels turn
// upright in a smaller font and the chart grows wider than its view (it scrolls).

#include "SpendReports.h"

#include <QColor>
#include <QRectF>
#include <QWidget>

struct ChartBar {
    QString label;
    int value = 0;
    QColor colour;
    QRectF bar;         // the bar itself (zero height for 0)
    QRectF valueRect;   // where its value is written, just above the bar
    QRectF labelRect;   // where its category label is written, under the axis
    QString valueText;
};

struct ChartLayout {
    QRectF plot;          // the area between the axes
    int top = 1;          // the value at the top of the axis
    int step = 1;         // between the axis' grid lines
    int fontPixels = 12;  // of labels and values
    bool uprightLabels = false;
    QList<ChartBar> bars;
};

// Categories that still get a wide label and a 12-pixel font.
constexpr int kChartRoomyCategories = 30;

// Places the bars in a chart of the given size.
ChartLayout LayoutChart(const QList<MemberCount> &bars, const QSizeF &size);
// The width a chart needs so that its bars and labels do not crowd (wider past 30).
int ChartMinimumWidth(int categories);

class MemberChart : public QWidget {
    Q_OBJECT
public:
    explicit MemberChart(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const { return m_title; }
    void setBars(const QList<MemberCount> &bars);
    void clear() { setBars({}); }
    const QList<MemberCount> &bars() const { return m_bars; }
    // The bars as they are drawn at the present size.
    ChartLayout currentLayout() const { return LayoutChart(m_bars, size()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    QList<MemberCount> m_bars;
};

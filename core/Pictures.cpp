/*
 * Draws the program's pictures with QPainter: small vector glyphs chosen by name, icons built from
 * them, the banner with its title and cards, banner buttons and the login background. drawGlyph
 * paints a named shape in a 100x100 box, and Glyph scales it to a pixmap of any size, which
 * BarIcon, BannerButton and LoginBackground reuse. PictureButton renders its normal and hover
 * pixmaps once and only swaps between them as the pointer enters and leaves.
 */
#include "Pictures.h"

#include <QEnterEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace Pictures {

namespace {

// The blue of the banner, top to bottom.
void fillBannerBackground(QPainter &p, const QRect &rect)
{
    // The gradient runs over the rect's height, so at the same height Banner and BannerFill match
    // colour for colour, row by row.
    QLinearGradient bg(0, 0, 0, rect.height());
    bg.setColorAt(0, QColor(40, 104, 160));
    bg.setColorAt(1, QColor(120, 178, 214));
    p.fillRect(rect, bg);
}

QFont cjkFont(int pixelSize, bool bold)
{
    // Pixel sizes scale with the painter's transform, so inside a glyph the size is measured in
    // units of the 100 box.
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

// Every glyph is drawn in a 100x100 box; the painter is scaled to the wanted size.
void drawGlyph(QPainter &p, const QString &g, const QColor &c)
{
    // A lighter tint fills the shapes and the full colour draws the 7-unit outline; in a 34-pixel
    // glyph that pen is about 2.4 pixels wide.
    const QColor light = c.lighter(160);
    QPen pen(c, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);

    if (g == QLatin1String("cart")) {
        QPainterPath path;
        path.moveTo(6, 18);
        path.lineTo(20, 18);
        path.lineTo(32, 66);
        path.lineTo(80, 66);
        path.lineTo(90, 30);
        path.lineTo(25, 30);
        p.drawPath(path);
        p.setBrush(c);
        p.drawEllipse(QPointF(38, 82), 7, 7);
        p.drawEllipse(QPointF(74, 82), 7, 7);
    } else if (g == QLatin1String("members") || g == QLatin1String("user")) {
        p.setBrush(light);
        if (g == QLatin1String("members")) {
            p.drawEllipse(QPointF(68, 32), 12, 12);
            // Chord angles are in sixteenths of a degree, counted counterclockwise from three
            // o'clock, so 0 with a span of 180*16 is the upper half, forming the shoulders.
            p.drawChord(QRectF(46, 50, 44, 50), 0, 180 * 16);
        }
        p.drawEllipse(QPointF(38, 32), 16, 16);
        p.drawChord(QRectF(8, 54, 60, 60), 0, 180 * 16);
    } else if (g == QLatin1String("report")) {
        p.drawLine(12, 88, 92, 88);
        p.drawLine(12, 88, 12, 10);
        p.setBrush(light);
        p.drawRect(24, 56, 14, 32);
        p.drawRect(46, 30, 14, 58);
        p.drawRect(68, 44, 14, 44);
    } else if (g == QLatin1String("bell") || g == QLatin1String("bellList")) {
        QPainterPath path;
        path.moveTo(20, 74);
        path.cubicTo(30, 64, 26, 24, 50, 20);
        path.cubicTo(74, 24, 70, 64, 80, 74);
        path.closeSubpath();
        p.setBrush(light);
        p.drawPath(path);
        p.setBrush(c);
        p.drawEllipse(QPointF(50, 84), 8, 8);
        p.drawLine(50, 10, 50, 20);
        if (g == QLatin1String("bellList")) {
            p.setPen(QPen(QColor(200, 40, 40), 7, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(QColor(230, 60, 60));
            p.drawEllipse(QPointF(80, 22), 12, 12);
        }
    } else if (g == QLatin1String("card")) {
        p.setBrush(light);
        p.drawRoundedRect(QRectF(8, 22, 84, 56), 8, 8);
        p.drawLine(8, 40, 92, 40);
        p.drawLine(20, 62, 46, 62);
    } else if (g == QLatin1String("goods")) {
        p.setBrush(light);
        QPolygonF box{{50, 8}, {90, 28}, {90, 72}, {50, 92}, {10, 72}, {10, 28}};
        p.drawPolygon(box);
        p.drawLine(10, 28, 50, 48);
        p.drawLine(90, 28, 50, 48);
        p.drawLine(50, 48, 50, 92);
    } else if (g == QLatin1String("gear")) {
        p.save();
        p.translate(50, 50);
        p.setBrush(c);
        // Draws eight teeth, each rotated 45 degrees further about the centre. Save and restore
        // remove the translation and rotation before the rings are drawn.
        for (int i = 0; i < 8; ++i) {
            p.drawRect(QRectF(-7, -46, 14, 18));
            p.rotate(45);
        }
        p.restore();
        p.setBrush(light);
        p.drawEllipse(QPointF(50, 50), 30, 30);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(50, 50), 11, 11);
    } else if (g == QLatin1String("data")) {
        p.setBrush(light);
        p.drawRect(QRectF(16, 22, 68, 56));
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(19, 24, 62, 52));
        p.setPen(pen);
        p.drawEllipse(QRectF(16, 10, 68, 24));
        // A start of 180 with a span of 180 draws the lower half of each ellipse, giving the bands
        // of a cylinder whose top is the full ellipse above.
        p.drawArc(QRectF(16, 40, 68, 24), 180 * 16, 180 * 16);
        p.drawArc(QRectF(16, 66, 68, 24), 180 * 16, 180 * 16);
        p.drawLine(16, 22, 16, 78);
        p.drawLine(84, 22, 84, 78);
    } else if (g == QLatin1String("money")) {
        p.setBrush(QColor(250, 210, 89));
        p.drawEllipse(QPointF(50, 50), 40, 40);
        p.setFont(cjkFont(54, true));
        p.drawText(QRectF(0, 0, 100, 100), Qt::AlignCenter, QStringLiteral("¥"));
    } else if (g == QLatin1String("log")) {
        p.setBrush(Qt::white);
        QPolygonF page{{18, 8}, {64, 8}, {84, 28}, {84, 92}, {18, 92}};
        p.drawPolygon(page);
        p.drawLine(30, 40, 72, 40);
        p.drawLine(30, 56, 72, 56);
        p.drawLine(30, 72, 60, 72);
    } else if (g == QLatin1String("key")) {
        p.setBrush(QColor(250, 210, 89));
        p.drawEllipse(QPointF(30, 50), 20, 20);
        p.drawLine(50, 50, 92, 50);
        p.drawLine(80, 50, 80, 68);
        p.drawLine(68, 50, 68, 62);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(26, 50), 6, 6);
    } else if (g == QLatin1String("swap")) {
        p.drawLine(12, 34, 82, 34);
        p.drawLine(66, 18, 84, 34);
        p.drawLine(66, 50, 84, 34);
        p.drawLine(88, 66, 18, 66);
        p.drawLine(34, 50, 16, 66);
        p.drawLine(34, 82, 16, 66);
    } else if (g == QLatin1String("power")) {
        p.setPen(QPen(QColor(200, 40, 40), 9, Qt::SolidLine, Qt::RoundCap));
        // The arc starts at 120 degrees and runs 300 degrees counterclockwise to 60, leaving a gap
        // at the top for the vertical stroke.
        p.drawArc(QRectF(14, 16, 72, 72), 120 * 16, 300 * 16);
        p.drawLine(50, 8, 50, 48);
    } else {
        // Any name not matched above draws a plain circle.
        p.drawEllipse(QPointF(50, 50), 36, 36);
    }
}

} // namespace

QPixmap Glyph(const QString &glyph, int size, const QColor &colour)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Example: size 24 scales by 0.24, so the 100 box fills the 24-pixel pixmap.
    p.scale(size / 100.0, size / 100.0);
    drawGlyph(p, glyph, colour);
    return pm;
}

QIcon BarIcon(const QString &glyph)
{
    QIcon icon;
    // Two sizes are added; QIcon uses the one nearest to the size a view asks for.
    icon.addPixmap(Glyph(glyph, 24, QColor(30, 80, 140)));
    icon.addPixmap(Glyph(glyph, 48, QColor(30, 80, 140)));
    return icon;
}

QIcon ProgramIcon()
{
    // The membership card of the program's menu entry (packaging/kelvo.svg), drawn at the
    // sizes title bars, task bars and window lists ask for.
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // The design uses a 64-unit box, so the scale is 0.25 at size 16 and 4 at size 256.
        p.scale(size / 64.0, size / 64.0);
        p.setPen(Qt::NoPen);
        QPainterPath card;
        card.addRoundedRect(QRectF(4, 12, 56, 40), 6, 6);
        p.fillPath(card, QColor(0x54, 0x95, 0xbf));
        // Clipping to the card keeps the dark stripe inside the card's rounded corners.
        p.setClipPath(card);
        p.fillRect(QRectF(4, 20, 56, 8), QColor(0x0a, 0x24, 0x6a));
        p.setClipping(false);
        p.setBrush(QColor(0xea, 0xf5, 0xf7));
        p.drawRoundedRect(QRectF(10, 36, 22, 5), 2, 2);
        p.setBrush(QColor(0xf2, 0xc1, 0x4e));
        p.drawEllipse(QPointF(47, 40), 6, 6);
        // Painting on the pixmap ends before it is added, so the icon receives the finished
        // picture.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

QPixmap Banner(int width, int height)
{
    QPixmap pm(width, height);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    fillBannerBackground(p, pm.rect());

    // Soft circles behind the title.
    for (int i = 0; i < 5; ++i) {
        // Five faint glows sit at x 60, 250, 440, 630 and 820, each fading from alpha 50 at the
        // centre to 0 at radius 120; any beyond the width fall outside the pixmap.
        QRadialGradient rg(QPointF(60 + i * 190, height * 0.2), 120);
        rg.setColorAt(0, QColor(255, 255, 255, 50));
        rg.setColorAt(1, QColor(255, 255, 255, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(rg);
        p.drawEllipse(QPointF(60 + i * 190, height * 0.2), 120, 120);
    }

    // Two stacked membership cards.
    auto card = [&](qreal x, qreal y, const QColor &a, const QColor &b) {
        QLinearGradient cg(x, y, x + 96, y + 60);
        cg.setColorAt(0, a);
        cg.setColorAt(1, b);
        p.setBrush(cg);
        p.setPen(QPen(QColor(255, 255, 255, 180), 1.5));
        p.drawRoundedRect(QRectF(x, y, 96, 60), 8, 8);
        p.fillRect(QRectF(x + 10, y + 16, 18, 13), QColor(240, 200, 90));
        p.setPen(Qt::white);
        p.setFont(cjkFont(11, true));
        p.drawText(QRectF(x + 34, y + 38, 60, 16), Qt::AlignLeft, QStringLiteral("VIP"));
    };
    card(24, 24, QColor(250, 170, 60), QColor(220, 90, 40));
    // Drawn second, the blue card lies over the orange one, offset by 20 and 22. It ends at x 140,
    // left of the title that starts at 170.
    card(44, 46, QColor(80, 170, 230), QColor(30, 90, 170));

    p.setPen(Qt::white);
    p.setFont(cjkFont(30, true));
    p.drawText(QRectF(170, 22, 600, 44), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Kelvo 会员管理系统"));
    p.setFont(cjkFont(13, false));
    p.setPen(QColor(230, 242, 250));
    p.drawText(QRectF(172, 66, 600, 22), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("会员卡 · 充值 · 消费 · 积分 · 商品 · 报表"));
    return pm;
}

QPixmap BannerFill(int width, int height)
{
    QPixmap pm(width, height);
    QPainter p(&pm);
    fillBannerBackground(p, pm.rect());
    return pm;
}

QPixmap BannerButton(const QString &glyph, const QString &caption, bool hot)
{
    // The 85x64 size matches PictureButton's fixed size. The hot state adds a translucent rounded
    // plate and turns the icon and caption from white to dark blue.
    QPixmap pm(85, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (hot) {
        QLinearGradient g(0, 0, 0, 64);
        g.setColorAt(0, QColor(255, 255, 255, 150));
        g.setColorAt(1, QColor(250, 210, 89, 170));
        p.setBrush(g);
        p.setPen(QPen(QColor(255, 255, 255, 200), 1));
        p.drawRoundedRect(QRectF(1, 1, 83, 62), 6, 6);
    }
    const QPixmap icon = Glyph(glyph, 34, hot ? QColor(20, 60, 110) : QColor(255, 255, 255));
    // (85 - 34) / 2 gives 25, which centres the 34-pixel icon; the caption sits below it in the
    // band from y 42 to 60.
    p.drawPixmap((85 - 34) / 2, 5, icon);
    p.setFont(cjkFont(12, true));
    p.setPen(hot ? QColor(20, 60, 110) : QColor(255, 255, 255));
    p.drawText(QRectF(0, 42, 85, 18), Qt::AlignCenter, caption);
    return pm;
}

QPixmap LoginBackground(int width, int height)
{
    QPixmap pm(width, height);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, width, height);
    bg.setColorAt(0, QColor(38, 98, 152));
    bg.setColorAt(1, QColor(150, 196, 222));
    p.fillRect(pm.rect(), bg);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 30));
    p.drawEllipse(QPointF(width * 0.85, height * 0.1), 140, 140);
    // This circle is centred on the bottom edge, so only its upper half shows.
    p.drawEllipse(QPointF(width * 0.1, height * 1.0), 120, 120);
    p.setPen(QPen(QColor(255, 255, 255, 160), 1));
    // The rule at y 92 lies below the title (y 28 to 68) and the subtitle (y 66 to 86).
    p.drawLine(30, 92, width - 30, 92);
    p.setPen(Qt::white);
    p.setFont(cjkFont(26, true));
    p.drawText(QRectF(30, 28, width - 60, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Kelvo 会员管理系统"));
    p.setFont(cjkFont(12, false));
    p.drawText(QRectF(32, 66, width - 60, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("V1.5  操作员登录"));
    p.drawPixmap(width - 90, 22, Glyph(QStringLiteral("card"), 56, QColor(250, 210, 89)));
    return pm;
}

} // namespace Pictures

PictureButton::PictureButton(const QString &glyph, const QString &caption, QWidget *parent)
    : QAbstractButton(parent),
      m_normal(Pictures::BannerButton(glyph, caption, false)),
      m_hot(Pictures::BannerButton(glyph, caption, true))
{
    // Both pixmaps are built once in the initialiser list, so paintEvent only copies one. The
    // caption also becomes the button text, though painting shows only the pixmaps, and the button
    // never takes keyboard focus.
    setFixedSize(85, 64);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setText(caption);
}

void PictureButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A pressed button shifts the picture one pixel down and right, and hovering picks the
    // highlighted pixmap.
    p.drawPixmap(isDown() ? QPoint(1, 1) : QPoint(0, 0), m_hover ? m_hot : m_normal);
}

void PictureButton::enterEvent(QEnterEvent *event)
{
    // The hover flag is set before update so that the repaint shows the new state, and the base
    // handler still runs.
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PictureButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

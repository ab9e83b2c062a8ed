/*
 * Records the text painted through a QPainter instead of showing it. A test opens a painter on the
 * device, lets a scale or marker draw itself and then reads the strings with their boxes. The
 * painter sends text items to the device's one engine, which appends them to the device's list.
 * Nothing empties that list between painters, so each picture needs a device of its own.
 */
#pragma once

#include <QFontMetricsF>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPair>
#include <QRectF>
#include <QString>

#include <limits>

// A paint device that draws nothing and keeps each text drawn on it with the box it takes, unclipped.
class CTextBoxes : public QPaintDevice
{
public:
    QList<QPair<QString, QRectF>> texts;

    QPaintEngine* paintEngine() const override { return &engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmHeight: return 4000;
        case PdmWidthMM:
        case PdmHeightMM: return 1000;
        case PdmNumColors: return std::numeric_limits<int>::max();
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class CEngine : public QPaintEngine
    {
    public:
        explicit CEngine(CTextBoxes* device) : QPaintEngine(AllFeatures), device(device) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF& p, const QTextItem& item) override
        {
            const QFontMetricsF metrics(item.font());
            // p is the left end of the baseline, so the box starts one ascent higher: an ascent of
            // 10 at y = 50 gives a top of 40.
            const QRectF box(p.x(), p.y() - metrics.ascent(), metrics.horizontalAdvance(item.text()), metrics.height());
            device->texts.append({item.text(), painter()->combinedTransform().mapRect(box)});
        }
        Type type() const override { return User; }

    private:
        CTextBoxes* device;
    };

    // Mutable, as paintEngine() is const but has to return a non-const engine.
    mutable CEngine engine{this};
};

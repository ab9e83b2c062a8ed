#pragma once

// Qt's offscreen platform never frees its screen objects; the sanitizer's stacks of those allocations
// are cut short, so they are named here by their innermost frames. Include in exactly one file of a
// test program that creates a QGuiApplication.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libqoffscreen\n"
           "leak:QScreen::QScreen\n"
           "leak:QPlatformScreen::QPlatformScreen\n"
           "leak:QWindowSystemInterface::handleScreenAdded\n"
           "leak:QtSharedPointer::ExternalRefCountData::getAndRef\n"
           "leak:QObject::QObject\n";
}

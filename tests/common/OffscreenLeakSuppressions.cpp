// Linked into every test program. Qt's offscreen platform never frees its screen and cursor objects; the
// sanitizer's stacks of those allocations are cut short inside Qt, so they are named by their innermost
// frames. A leaked object of our own is still reported: its allocation is made from our code.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libqoffscreen\n"
           "leak:QScreen::QScreen\n"
           "leak:QPlatformScreen::QPlatformScreen\n"
           "leak:QWindowSystemInterface::handleScreenAdded\n"
           "leak:QtSharedPointer::ExternalRefCountData::getAndRef\n"
           "leak:QObject::QObject\n";
}

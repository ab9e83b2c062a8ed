#pragma once

#include <QtGlobal>

// A counter carried by every framework control, tab, dialog, panel and page: while it is above zero the
// object's change handlers return at once, so that code filling controls keeps them quiet.
class CCmnLockSignalsMixin
{
public:
    bool SignalsLocked() const { return lockCount > 0; }
    quint32 LockCount() const { return lockCount; }

private:
    friend class CCmnSignalsLock;
    quint32 lockCount = 0;
};

// Scope guard raising the counter of one object for its lifetime; guards nest. A guard made for no
// object does nothing.
class CCmnSignalsLock
{
public:
    explicit CCmnSignalsLock(CCmnLockSignalsMixin* object) : counter(object ? &object->lockCount : nullptr)
    {
        if (counter)
            ++*counter;
    }
    ~CCmnSignalsLock()
    {
        if (counter)
            --*counter;
    }
    CCmnSignalsLock(const CCmnSignalsLock&) = delete;
    CCmnSignalsLock& operator=(const CCmnSignalsLock&) = delete;

private:
    quint32* counter;
};

#pragma once

// Headless answers to the program's message boxes: each box's text is recorded, and the box is answered with the
// button the test has chosen, or closed when it has no such button.

#include "CmnMessageBox.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QStringList>

inline void AnswerMessageBoxes(QStringList* texts, const int* answer)
{
    CmnSetMessageBoxResponder([texts, answer](CCmnMessageBoxEx* box) {
        texts->append(box->text());
        if (QAbstractButton* button = box->button(QMessageBox::StandardButton(*answer)))
            button->click();
        else
            box->close();
    });
}

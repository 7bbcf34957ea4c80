#pragma once

// Which save of a device form may still run its check (the register's test
// document, the printer's test page). A save with a check takes a turn when
// it starts; "Отмена", or a later save, ends it. The turn is asked once the
// row is stored, before anything goes to the device, so that a save abandoned
// while its row was still being stored prints nothing.
class CheckTurn
{
public:
    // The turn of a new save; its check is due only with `needCheck`.
    int take(bool needCheck)
    {
        ++m_last;
        m_due = needCheck ? m_last : 0;
        return m_last;
    }
    bool isDue(int turn) const { return turn != 0 && m_due == turn; }
    void end() { m_due = 0; }

private:
    int m_last = 0;
    int m_due = 0;
};

/*
 * Holds a calendar time as six integers, filled by GetCurrentTime and read through getters.
 */
#pragma once

// The local date and time to the second.
class COleDateTime {
  public:
    static COleDateTime GetCurrentTime();
    int GetYear() const { return m_year; }
    int GetMonth() const { return m_month; }
    int GetDay() const { return m_day; }
    int GetHour() const { return m_hour; }
    int GetMinute() const { return m_minute; }
    int GetSecond() const { return m_second; }

  private:
    // A default object is all zeros, month 0 and day 0 included, which is no real date.
    int m_year = 0, m_month = 0, m_day = 0, m_hour = 0, m_minute = 0, m_second = 0;
};

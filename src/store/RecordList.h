/*
 * Owns records through a vector of unique_ptr. References returned by add and operator[] therefore
 * stay valid when the vector grows. removeAt and ClearRecords destroy the records, which ends
 * those references.
 */
#pragma once

#include <memory>
#include <vector>

// A list that owns its records.
template<typename T> class TRecordList
{
public:
    T &add(T record)
    {
        m_records.push_back(std::make_unique<T>(std::move(record)));
        return *m_records.back();
    }
    void ClearRecords() { m_records.clear(); }

    std::size_t size() const { return m_records.size(); }
    bool empty() const { return m_records.empty(); }
    T &operator[](std::size_t i) { return *m_records[i]; }
    const T &operator[](std::size_t i) const { return *m_records[i]; }
    // Records after i move down one place, so indices taken earlier shift.
    void removeAt(std::size_t i) { m_records.erase(m_records.begin() + std::ptrdiff_t(i)); }

    // These iterate over the owning pointers, so a range-for yields unique_ptr elements that must
    // be dereferenced.
    auto begin() const { return m_records.begin(); }
    auto end() const { return m_records.end(); }

private:
    std::vector<std::unique_ptr<T>> m_records;
};

#pragma once
// Counts the DICOM file reads (DicomDataSet::LoadDS calls, on any data set
// and thread) of the whole process from its start: a test or benchmark takes
// the count before and after what it measures. Including this header puts
// the counter in place.
#include "dicom/dicom_dataset.h"

#include <atomic>
#include <cstdint>

namespace zv_test {

inline std::atomic<uint64_t> dicom_reads_seen{0};

inline void count_dicom_read(const QString&)
{
    dicom_reads_seen.fetch_add(1, std::memory_order_relaxed);
}

inline const bool dicom_read_counter_installed = [] {
    zv::DicomDataSet::set_load_watcher(&count_dicom_read);
    return true;
}();

// File reads so far in this process.
inline uint64_t dicom_reads()
{
    (void)dicom_read_counter_installed;
    return dicom_reads_seen.load(std::memory_order_relaxed);
}

}  // namespace zv_test

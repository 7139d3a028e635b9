#pragma once
// The EBU Broadcast Wave "bext" chunk, version 1 layout: fixed text fields, time reference, version, UMID,
// then up to 256 bytes of coding history.
#include <cstddef>
#include <cstdint>

class CBextChunk
{
public:
    /// Bytes of the fixed part of the chunk's data.
    static constexpr uint64_t kFixedSize = 602;
    /// Bytes of coding history kept.
    static constexpr size_t kCodingHistorySize = 256;

    CBextChunk();
    virtual ~CBextChunk();

    /// Zeroes everything and restores the id and the size 858.
    void reset();

    // Each getter copies its field into buffer (size bytes) as text with trailing blanks removed; returns its
    // length.
    size_t getDescription(char* buffer, size_t bufferSize) const;
    size_t getOriginator(char* buffer, size_t bufferSize) const;
    size_t getOriginationDate(char* buffer, size_t bufferSize) const;
    size_t getOriginationTime(char* buffer, size_t bufferSize) const;
    size_t getCodingHistory(char* buffer, size_t bufferSize) const;

    /// The record, for filling.
    CBextChunk& getRecord() { return *this; }

    char id[4];
    uint64_t size;
    char description[256];
    char originator[32];
    char originatorReference[32];
    char originationDate[10];
    char originationTime[8];
    uint64_t timeReferenceLow;
    uint64_t timeReferenceHigh;
    uint16_t version;
    uint8_t umid[64];
    uint8_t reserved[190];
    char codingHistory[kCodingHistorySize];
};

// The row's body, written once for any width: each instruction set's file (BlobRowsPlain.cpp,
// BlobRowsSse2.cpp, BlobRowsAvx.cpp) includes this, then defines its lane type L, which
// computes L::Points consecutive points at a time:
//   L::Value                   L::Points floats
//   L::Load(const float*), L::Store(float*, Value), L::Same(float), L::Zero()
//   L::LoadFirst(const float*, n), L::StoreFirst(float*, Value, n): the first n < L::Points
//   lanes alone (the others load as 0 and are not stored), for a row's last partial group
//   L::Sub, L::Mul, L::Add, L::Div (lane by lane), L::Max(a, b) (a > b ? a : b, so b when
//   either is NaN)
// Every width does the same operations on the same values in the same order as BlobField, so
// every value is bit for bit the point form's. Included once per instruction set, inside that
// file's anonymous namespace (the AVX file's code must not be shared with the others).

// What a row shares for one blob: x and y are fixed along it, only z varies.
struct RowBlob {
    float strength2;
    float centreZ;
    float dy4;
    float dx4;
};

inline void PrepareRow(float x, float y, RowBlob (&row)[BlobCount])
{
    for (int b = 0; b < BlobCount; ++b) {
        const Blob& blob = blobs[b];
        const float dx = x - blob.x;
        const float dy = y - blob.y;
        row[b] = {blob.strength * blob.strength, blob.z, dy * dy * dy * dy, dx * dx * dx * dx};
    }
}

// L::Points points: z first, then y, then x in the denominator, which the guard keeps at or
// above the smallest normal float (NaN stays NaN).
template <class L> inline typename L::Value Points(const RowBlob (&row)[BlobCount], typename L::Value z)
{
    const typename L::Value smallest = L::Same(FLT_MIN);
    typename L::Value value = L::Zero();
    for (const RowBlob& blob : row) {
        const typename L::Value dz = L::Sub(z, L::Same(blob.centreZ));
        typename L::Value denominator = L::Mul(L::Mul(L::Mul(dz, dz), dz), dz);
        denominator = L::Add(L::Add(denominator, L::Same(blob.dy4)), L::Same(blob.dx4));
        denominator = L::Max(smallest, denominator);
        value = L::Add(value, L::Div(L::Same(blob.strength2), denominator));
    }
    return value;
}

// The whole row, L::Points at a time; of a last partial group only the real points are read
// and stored.
template <class L> void Row(float x, float y, const float* z, int count, float* values)
{
    RowBlob row[BlobCount];
    PrepareRow(x, y, row);
    int k = 0;
    for (; k + L::Points <= count; k += L::Points)
        L::Store(values + k, Points<L>(row, L::Load(z + k)));
    if (k < count)
        L::StoreFirst(values + k, Points<L>(row, L::LoadFirst(z + k, count - k)), count - k);
}

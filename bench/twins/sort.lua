-- 1 M elements from a 32-bit linear congruential generator, sorted; prints
-- three elements and an order-sensitive checksum.  The generator and the
-- checksum are kept to 32 bits with a mask and read as signed, like Qv's int.
local function int32(v)
    v = v & 0xFFFFFFFF
    if v >= 0x80000000 then return v - 0x100000000 end
    return v
end
local n = 1000000
local a = {}
local x = 12345
for i = 1, n do
    x = (x * 1103515245 + 12345) & 0xFFFFFFFF
    a[i] = int32(x)
end
table.sort(a)
local c = 0
for i = 1, n do
    c = (c * 31 + a[i]) & 0xFFFFFFFF
end
print(string.format("sort %d %d %d %d", a[1], a[500001], a[1000000], int32(c)))

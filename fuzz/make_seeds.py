"""Small seed files for the fuzz targets, written by pydicom and Pillow.

    /usr/bin/python3 make_seeds.py OUT

OUT/base: uncompressed DICOM images that make_corpus.sh then converts with
DCMTK's tools (every transfer syntax and codec); OUT/pictures: picture files
of every kind Qt reads here; OUT/dib: packed DIBs (a BMP without its 14-byte
file header), the kinds Qt reads included (RLE, bit fields, palettes).
"""
import io
import os
import struct
import sys

import numpy as np
from PIL import Image
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.sequence import Sequence
from pydicom.uid import ExplicitVRLittleEndian, generate_uid

SC = "1.2.840.10008.5.1.4.1.1.7"
CT = "1.2.840.10008.5.1.4.1.1.2"
MF_GREY = "1.2.840.10008.5.1.4.1.1.7.3"


def ramp(rows, cols, frames, maximum, dtype):
    y, x = np.mgrid[0:rows, 0:cols]
    out = [((x * 7 + y * 13 + f * 29) % (maximum + 1)).astype(dtype) for f in range(frames)]
    return np.stack(out) if frames > 1 else out[0]


def base(sop_class, modality):
    ds = Dataset()
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = sop_class
    meta.MediaStorageSOPInstanceUID = generate_uid()
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds.file_meta = meta
    ds.is_little_endian = True
    ds.is_implicit_VR = False
    ds.SOPClassUID = sop_class
    ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.SpecificCharacterSet = "ISO_IR 100"
    ds.Modality = modality
    ds.PatientName = "Fuzz^Seed^M"
    ds.PatientID = "FZ001"
    ds.PatientBirthDate = "19700131"
    ds.PatientSex = "O"
    ds.StudyInstanceUID = "1.2.826.0.1.3680043.8.498.1"
    ds.SeriesInstanceUID = generate_uid()
    ds.StudyID = "1"
    ds.StudyDate = "20080229"
    ds.StudyTime = "235959.123456"
    ds.AcquisitionDateTime = "20080229235959.5+0100"
    ds.AccessionNumber = "A1"
    ds.StudyDescription = "fuzz seed"
    ds.SeriesNumber = "3"
    ds.InstanceNumber = "7"
    ds.ImageOrientationPatient = [1, 0, 0, 0, 1, 0]
    ds.ImagePositionPatient = [-10.5, 20, 3.25]
    ds.PatientOrientation = ["L", "P"]
    return ds


def image(ds, pixels, photometric, bits_stored=None, signed=False, samples=1, planar=None):
    frames = pixels.shape[0] if (pixels.ndim == 4 or (pixels.ndim == 3 and samples == 1)) else 1
    if frames > 1 or pixels.ndim == (4 if samples == 3 else 3):
        ds.NumberOfFrames = frames
    ds.Rows, ds.Columns = pixels.shape[-3:-1] if samples == 3 else pixels.shape[-2:]
    ds.SamplesPerPixel = samples
    ds.PhotometricInterpretation = photometric
    ds.BitsAllocated = pixels.dtype.itemsize * 8
    ds.BitsStored = bits_stored or ds.BitsAllocated
    ds.HighBit = ds.BitsStored - 1
    ds.PixelRepresentation = 1 if signed else 0
    if samples == 3:
        ds.PlanarConfiguration = planar or 0
        if planar:
            pixels = np.moveaxis(pixels, -1, -3)
    ds.PixelSpacing = [0.5, 0.75]
    ds.PixelData = np.ascontiguousarray(pixels).tobytes()
    return ds


def save(ds, path):
    ds.save_as(path, write_like_original=False)


def write_base(out):
    os.makedirs(out, exist_ok=True)
    save(image(base(SC, "OT"), ramp(24, 32, 1, 255, np.uint8), "MONOCHROME2"), f"{out}/grey8.dcm")
    ds = image(base(MF_GREY, "OT"), ramp(24, 32, 3, 255, np.uint8), "MONOCHROME2")
    ds.FrameTime = "40"
    ds.CineRate = 25
    save(ds, f"{out}/grey8_3frames.dcm")
    ct = base(CT, "CT")
    ct.RescaleIntercept = "-1024.5"
    ct.RescaleSlope = "0.5"
    ct.WindowCenter = ["40", "300"]
    ct.WindowWidth = ["400", "1500"]
    ct.SmallestImagePixelValue = -2000
    ct.LargestImagePixelValue = 3000
    save(image(ct, (ramp(32, 32, 1, 4095, np.int16) - 2000), "MONOCHROME2", 16, True), f"{out}/ct16_signed.dcm")
    ds = image(base(SC, "MR"), ramp(17, 13, 2, 4095, np.uint16), "MONOCHROME2", 12)
    ds.FrameTime = "33.3"
    save(ds, f"{out}/mr12_2frames_odd.dcm")
    ds = image(base(SC, "CR"), ramp(20, 20, 1, 1023, np.uint16), "MONOCHROME1", 10)
    ds.ImagerPixelSpacing = [0.1, 0.1]
    del ds.PixelSpacing
    save(ds, f"{out}/cr10_mono1.dcm")
    rgb = np.stack([ramp(16, 24, 1, 255, np.uint8), ramp(16, 24, 1, 127, np.uint8), ramp(16, 24, 1, 63, np.uint8)], -1)
    save(image(base(SC, "OT"), rgb, "RGB", samples=3), f"{out}/rgb.dcm")
    save(image(base(SC, "OT"), rgb, "RGB", samples=3, planar=1), f"{out}/rgb_planar.dcm")
    ds = image(base(SC, "XC"), np.stack([rgb, rgb[::-1]]), "RGB", samples=3)
    ds.NumberOfFrames = 2
    save(ds, f"{out}/rgb_2frames.dcm")
    save(image(base(SC, "OT"), rgb, "YBR_FULL", samples=3), f"{out}/ybr_full.dcm")
    # Palette colour: 8-bit indexes, 16-bit entries.
    ds = image(base(SC, "US"), ramp(16, 16, 1, 255, np.uint8), "PALETTE COLOR")
    for colour, scale in (("Red", 256), ("Green", 128), ("Blue", 64)):
        setattr(ds, f"{colour}PaletteColorLookupTableDescriptor", [256, 0, 16])
        lut = (np.arange(256, dtype=np.uint32) * scale % 65536).astype(np.uint16)
        setattr(ds, f"{colour}PaletteColorLookupTableData", lut.tobytes())
    save(ds, f"{out}/palette.dcm")
    # An icon in the data set, and a nested private sequence.
    ds = image(base(SC, "OT"), ramp(24, 24, 1, 255, np.uint8), "MONOCHROME2")
    icon = Dataset()
    icon.Rows = icon.Columns = 8
    icon.SamplesPerPixel = 1
    icon.PhotometricInterpretation = "MONOCHROME2"
    icon.BitsAllocated = icon.BitsStored = 8
    icon.HighBit = 7
    icon.PixelRepresentation = 0
    icon.PixelData = ramp(8, 8, 1, 255, np.uint8).tobytes()
    ds.IconImageSequence = Sequence([icon])
    inner = Dataset()
    inner.PatientID = "NESTED"
    inner.SeriesInstanceUID = "1.2.3.4.5"
    inner.PixelSpacing = [2, 2]
    ds.ReferencedImageSequence = Sequence([inner, Dataset()])
    save(ds, f"{out}/grey8_icon.dcm")
    # One bit a sample, packed.
    bits = np.packbits((ramp(16, 16, 1, 1, np.uint8)).reshape(-1), bitorder="little")
    ds = base(SC, "OT")
    ds.Rows = ds.Columns = 16
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = "MONOCHROME2"
    ds.BitsAllocated = ds.BitsStored = 1
    ds.HighBit = 0
    ds.PixelRepresentation = 0
    ds.PixelData = bits.tobytes()
    save(ds, f"{out}/bits1.dcm")


def write_pictures(out):
    os.makedirs(out, exist_ok=True)
    y, x = np.mgrid[0:24, 0:32]
    grey = Image.fromarray(((x * 8 + y * 3) % 256).astype(np.uint8), "L")
    rgb = Image.merge("RGB", [grey, grey.transpose(Image.FLIP_LEFT_RIGHT), grey.transpose(Image.FLIP_TOP_BOTTOM)])
    grey16 = Image.fromarray(((x * 2000 + y * 300) % 65536).astype(np.uint16))
    rgba = rgb.copy()
    rgba.putalpha(grey)
    pal = rgb.convert("P", palette=Image.ADAPTIVE, colors=16)
    mono = grey.convert("1")
    grey.save(f"{out}/grey.bmp")
    rgb.save(f"{out}/rgb.bmp")
    rgba.save(f"{out}/rgba.bmp")
    pal.save(f"{out}/pal.bmp")
    mono.save(f"{out}/mono.bmp")
    grey.save(f"{out}/grey.png")
    grey16.save(f"{out}/grey16.png")
    rgba.save(f"{out}/rgba.png")
    pal.save(f"{out}/pal.png")
    grey.save(f"{out}/grey.jpg", quality=80)
    rgb.save(f"{out}/rgb.jpg", quality=80)
    rgb.save(f"{out}/rgb_progressive.jpg", quality=60, progressive=True)
    rgb.convert("CMYK").save(f"{out}/cmyk.jpg")
    pal.save(f"{out}/pal.gif")
    pal.save(f"{out}/anim.gif", save_all=True, append_images=[pal.rotate(90), pal.rotate(180)], duration=40)
    rgb.save(f"{out}/rgb.tif")
    grey16.save(f"{out}/grey16.tif")
    rgb.save(f"{out}/pages_lzw.tif", save_all=True, append_images=[grey.convert("RGB"), rgb.rotate(180)],
             compression="tiff_lzw")
    mono.save(f"{out}/mono_g4.tif", compression="group4")
    grey.save(f"{out}/grey.pgm")
    rgb.save(f"{out}/rgb.ppm")
    mono.save(f"{out}/mono.pbm")
    rgba.save(f"{out}/rgba.ico", sizes=[(16, 16), (32, 32)])
    rgb.save(f"{out}/rgb.tga")
    rgba.save(f"{out}/rgba.webp", lossless=True)
    rgb.save(f"{out}/rgb.webp", quality=50)


def dib_of(img):
    buf = io.BytesIO()
    img.save(buf, "BMP")
    return buf.getvalue()[14:]


def info_header(width, height, bits, compression, image_size, colours):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, image_size, 2835, 2835,
                       colours, 0)


def write_dibs(out, pictures):
    os.makedirs(out, exist_ok=True)
    for name in ("grey.bmp", "rgb.bmp", "rgba.bmp", "pal.bmp", "mono.bmp"):
        with open(f"{pictures}/{name}", "rb") as f:
            data = f.read()
        with open(f"{out}/{name[:-4]}.dib", "wb") as f:
            f.write(data[14:])
    grey_palette = b"".join(struct.pack("<BBBB", i, i, i, 0) for i in range(256))
    # RLE8: runs, an absolute run, end of line, a delta, end of bitmap.
    rle8 = bytes([4, 10, 4, 200, 0, 0,
                  0, 3, 1, 2, 3, 0, 5, 50, 0, 0,
                  0, 2, 1, 1, 8, 90, 0, 1])
    with open(f"{out}/rle8.dib", "wb") as f:
        f.write(info_header(8, 4, 8, 1, len(rle8), 256) + grey_palette + rle8)
    # RLE4, 16 colours.
    rle4 = bytes([4, 0x12, 4, 0x34, 0, 0, 0, 4, 0x56, 0x78, 0, 0, 8, 0x9A, 0, 1])
    with open(f"{out}/rle4.dib", "wb") as f:
        f.write(info_header(8, 3, 4, 2, len(rle4), 16) + grey_palette[: 16 * 4] + rle4)
    # 16-bit bit fields (5-6-5), top-down.
    masks = struct.pack("<III", 0xF800, 0x07E0, 0x001F)
    rows = b"".join(struct.pack("<H", (x * 2047 + y * 31) & 0xFFFF) for y in range(3) for x in range(4))
    with open(f"{out}/bitfields565_topdown.dib", "wb") as f:
        f.write(info_header(4, -3, 16, 3, len(rows), 0) + masks + rows)
    # 32-bit bit fields.
    masks = struct.pack("<III", 0x00FF0000, 0x0000FF00, 0x000000FF)
    rows = b"".join(struct.pack("<I", x * 0x010203 + y * 0x300000) for y in range(2) for x in range(3))
    with open(f"{out}/bitfields32.dib", "wb") as f:
        f.write(info_header(3, 2, 32, 3, len(rows), 0) + masks + rows)


def main():
    out = sys.argv[1]
    write_base(f"{out}/base")
    write_pictures(f"{out}/pictures")
    write_dibs(f"{out}/dib", f"{out}/pictures")


if __name__ == "__main__":
    main()

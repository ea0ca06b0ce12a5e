// The object read from a common point-cloud file (PLY, PCD or XYZ; see
// VTCloudFile.h): its points as the file gives them, and the file's name,
// point count and fields for its panel.
//
// The main window offers a file to it after the text and the image
// objects, so it takes only the types of those formats. A file it cannot
// read says why in an alert and leaves the object as it was.
#ifndef _VT_CLOUD_OBJECT_H
#define _VT_CLOUD_OBJECT_H

#include "VTObjectTrans.h"

#include <VTCloudFile.h>
#include <WholeFile.h>

#include <memory>
#include <string>

class VTCloudView;

class VTCloudObject : public VTObjectTranslator {
public:
	VTCloudObject();
	~VTCloudObject() override;

	// A new copy of the points, or an empty set before a file was read.
	VTPoints* Update(float value) override;
	// A new panel, which the caller's window owns.
	BView* CreateView() override;
	bool CanHandleType(const char* type) override;
	void Load(
	    const char* type, const void* data, unsigned long length) override;

	// Load() of a named file, whose bytes it lets go of once read, before
	// any alert: a refusal holds no copy of the file while the user reads
	// it. The name shows in the panel once the file was read. False, with
	// the object as it was, when it was not.
	bool LoadNamed(const char* name, const char* type, FileBytes* bytes);
	// The same without a word and without letting go of the bytes: for a
	// file that may be something else (a text cloud among text files).
	bool ReadNamed(const char* name, const char* type, const FileBytes& bytes);
	const char* FileName() const { return fName.c_str(); }
	const CloudInfo& Info() const { return fInfo; }
	uint32 CountPoints() const;

	// The panel made by the last CreateView(), or null; not owned.
	VTCloudView* configView;

private:
	// Reads the data in place of the object's points; false, with why.
	bool _Read(const char* type, const void* data, unsigned long length,
	    std::string* error);
	static void _Refuse(const std::string& error);
	void _Name(const char* name);

	std::unique_ptr<VTPoints> fPoints;
	CloudInfo fInfo;
	std::string fName;
};

#endif

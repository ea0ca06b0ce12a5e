/*
 * Keeps one decoded point cloud and hands out copies of it. Load(), LoadNamed() and ReadNamed()
 * all go through _Read(), which replaces the points and their info once decoding has succeeded.
 * The first two turn a failure into an alert, while the third only returns false.
 */
#include "VTCloudObject.h"

#include "VTCloudView.h"

#include <Alerts.h>

#include <VTPoints.h>

#include <new>

VTCloudObject::VTCloudObject() : configView(nullptr) {}

VTCloudObject::~VTCloudObject() {}

VTPoints* VTCloudObject::Update(float)
{
	try {
		return fPoints != nullptr ? new VTPoints(*fPoints) : new VTPoints();
	} catch (const std::bad_alloc&) {
		// A copy that memory cannot hold becomes an empty set; fPoints itself is untouched.
		return new VTPoints();
	}
}

BView* VTCloudObject::CreateView()
{
	configView = new VTCloudView(this);
	return configView;
}

bool VTCloudObject::CanHandleType(const char* type)
{
	cloud_format format;
	return CloudFormatOf(type, &format);
}

void VTCloudObject::Load(
    const char* type, const void* data, unsigned long length)
{
	std::string error;
	if (!_Read(type, data, length, &error))
		_Refuse(error);
}

bool VTCloudObject::LoadNamed(
    const char* name, const char* type, FileBytes* bytes)
{
	std::string error;
	const bool read = _Read(type, bytes->Data(), bytes->Size(), &error);
	bytes->Reset();
	if (!read) {
		_Refuse(error);
		return false;
	}
	_Name(name);
	return true;
}

bool VTCloudObject::ReadNamed(
    const char* name, const char* type, const FileBytes& bytes)
{
	std::string error;
	if (!_Read(type, bytes.Data(), bytes.Size(), &error))
		return false;
	_Name(name);
	return true;
}

void VTCloudObject::_Name(const char* name)
{
	fName = name != nullptr ? name : "";
	// _Read() has already refreshed the panel, but with the earlier name, so the new one needs
	// this second refresh.
	if (configView != nullptr)
		configView->Refresh();
}

bool VTCloudObject::_Read(const char* type, const void* data,
    unsigned long length, std::string* error)
{
	cloud_format format;
	*error = "It is not a point-cloud file.";
	// Filled apart from fInfo, so a read that fails midway cannot pair the old points with another
	// file's info. An unknown type skips the reader and keeps the general error text.
	CloudInfo info;
	VTPoints* points = CloudFormatOf(type, &format)
	                       ? ReadPointCloud(format, data, length, &info, error)
	                       : nullptr;
	if (points == nullptr)
		return false;
	fPoints.reset(points);
	fInfo = info;
	if (configView != nullptr)
		configView->Refresh();
	return true;
}

void VTCloudObject::_Refuse(const std::string& error)
{
	const std::string text = "Unable to read the point cloud. " + error;
	ShowFailureAlert("Vantrel Toolkit", text.c_str());
}

uint32 VTCloudObject::CountPoints() const
{
	return fPoints != nullptr ? fPoints->CountPoints() : 0;
}
